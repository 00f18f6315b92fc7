// Export macro of the Corvane framework library. Every framework class and function that a
// reader module or a host calls is declared with CV_API, so that it stays visible across shared
// objects while the module itself is built with hidden visibility. On Windows the framework
// DLL exports these names (corvane_EXPORTS is defined while it is built) and everyone else
// imports them from Corvane.dll.
#ifndef CORVANE_HOST_CV_API_H_
#define CORVANE_HOST_CV_API_H_

#if defined(_WIN32)
#if defined(corvane_EXPORTS)
#define CV_API __declspec(dllexport)
#else
#define CV_API __declspec(dllimport)
#endif
#else
#define CV_API __attribute__((visibility("default")))
#endif

#endif  // CORVANE_HOST_CV_API_H_
