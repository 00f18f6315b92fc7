// Export macro of the Corvane framework library. Every framework class and function that a
// reader module or a host calls is declared with CV_API, so that it stays visible across shared
// objects while the module itself is built with hidden visibility.
#ifndef CORVANE_HOST_CV_API_H_
#define CORVANE_HOST_CV_API_H_

#define CV_API __attribute__((visibility("default")))

#endif  // CORVANE_HOST_CV_API_H_
