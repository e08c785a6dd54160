// What a 32-bit Windows program under Wine asks of each thread: its own TLS. Threads started at
// once, one started from a thread, and one that raises and catches exceptions each keep their
// own TLS value and thread id across Sleeps, every one of which crosses between Wine's Windows
// and Unix code. Where the threads share one TLS, the values mix or the process dies ("stack
// smashing detected") or hangs: the exit status says which.
//
// A hardware fault that Wine catches for the program (IsBadReadPtr on a bad address) is left out:
// under qemu 7.2 it ends as an unhandled illegal instruction, a fault not fixed here, which the
// program's own suite does not meet.
//
//   i686-w64-mingw32-gcc-posix -O2 -static thread-tls.c -o thread-tls.exe

#include <windows.h>

enum
{
    THREADS = 6,
    ROUNDS = 20
};
enum
{
    FAULT_NONE = 0,
    FAULT_START = 2,
    FAULT_TLS = 3,
    FAULT_ID = 4,
    FAULT_RAISE = 5,
    FAULT_HANG = 7,
    FAULT_NESTED = 8,
};

static DWORD slot;
static volatile LONG fault;
static volatile LONG raised;

static void report(LONG what)
{
    InterlockedCompareExchange(&fault, what, FAULT_NONE);
}

static LONG CALLBACK continue_after_raise(EXCEPTION_POINTERS *info)
{
    if (info->ExceptionRecord->ExceptionCode == 0xE0005E01) {
        InterlockedIncrement(&raised);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

static DWORD WINAPI worker(void *argument)
{
    const UINT_PTR token = (UINT_PTR)argument;
    const DWORD id = GetCurrentThreadId();
    TlsSetValue(slot, (void *)token);
    for (int round = 0; round < ROUNDS; ++round) {
        Sleep(1 + (DWORD)(token % 5));
        if (token % 3 == 1) {
            // An exception raised and continued by its handler, on the way out and back.
            const LONG before = raised;
            RaiseException(0xE0005E01, 0, 0, NULL);
            if (raised == before) {
                report(FAULT_RAISE);
            }
        }
        if ((UINT_PTR)TlsGetValue(slot) != token) {
            report(FAULT_TLS);
        }
        if (GetCurrentThreadId() != id) {
            report(FAULT_ID);
        }
    }
    return 0;
}

// A thread that starts one of its own and waits for it, its own TLS checked after.
static DWORD WINAPI starter(void *argument)
{
    const UINT_PTR token = (UINT_PTR)argument;
    TlsSetValue(slot, (void *)token);
    HANDLE nested = CreateThread(NULL, 0, worker, (void *)(token + 1000), 0, NULL);
    if (!nested) {
        report(FAULT_START);
        return 0;
    }
    if (WaitForSingleObject(nested, 60000) != WAIT_OBJECT_0) {
        report(FAULT_NESTED);
    }
    CloseHandle(nested);
    Sleep(5);
    if ((UINT_PTR)TlsGetValue(slot) != token) {
        report(FAULT_TLS);
    }
    return 0;
}

int main(void)
{
    slot = TlsAlloc();
    AddVectoredExceptionHandler(1, continue_after_raise);
    TlsSetValue(slot, (void *)1);
    HANDLE threads[THREADS];
    for (int i = 0; i < THREADS; ++i) {
        const UINT_PTR token = 100 + (UINT_PTR)i;
        threads[i] = CreateThread(NULL, 0, i == 0 ? starter : worker, (void *)token, 0, NULL);
        if (!threads[i]) {
            return FAULT_START;
        }
    }
    if (WaitForMultipleObjects(THREADS, threads, TRUE, 120000) != WAIT_OBJECT_0) {
        return FAULT_HANG;
    }
    for (int i = 0; i < THREADS; ++i) {
        CloseHandle(threads[i]);
    }
    if ((UINT_PTR)TlsGetValue(slot) != 1) {
        report(FAULT_TLS);
    }
    return (int)fault;
}
