// A shared object for cvhost's tests that loads but is no reader module: it has no GetReader.
extern "C" __attribute__((visibility("default"))) int NotAReader() {
  return 0;
}
