/* A Windows program that starts THREADS threads (default 1), each waiting for the main thread
   to end, and then returns from main: what a GoogleTest program does with its thread-exit
   watcher. Under Wine 8.0 (i386) the whole process is now and then killed by SIGSEGV as it
   exits; with THREADS 0 it was not in any of our runs. Built and run by
   scripts/wine-exit-race. */
#include <stdlib.h>
#include <windows.h>

static DWORD WINAPI WaitForMain(LPVOID main_thread) {
  WaitForSingleObject((HANDLE)main_thread, INFINITE);
  return 0;
}

int main(int argc, char** argv) {
  const int threads = argc > 1 ? atoi(argv[1]) : 1;
  for (int i = 0; i < threads; ++i) {
    HANDLE main_thread = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    HANDLE thread = CreateThread(NULL, 0, WaitForMain, main_thread, 0, NULL);
    if (thread == NULL) return 2;
    CloseHandle(thread);
  }
  return 0;
}
