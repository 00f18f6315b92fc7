// A reader module for cvhost's tests whose GetReader never yields a reader.
class CVReader;

extern "C" __attribute__((visibility("default"))) CVReader* GetReader() {
  return nullptr;
}
