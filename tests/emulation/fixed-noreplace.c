// What 32-bit Wine asks of mmap when it reserves its address space: MAP_FIXED_NOREPLACE lands
// exactly where asked on a free range, and fails with EEXIST, leaving the mapping whole, where
// any page of the range is mapped already. A 32-bit Linux program with no C library (the system
// calls made directly), so that it needs nothing 32-bit installed; its exit status says which
// case failed, and stderr says how.
//
//   gcc -m32 -static -nostdlib -ffreestanding -fno-pic -no-pie -fno-stack-protector -O2

enum
{
    SYS_exit = 1,
    SYS_write = 4,
    SYS_munmap = 91,
    SYS_mmap2 = 192,
    PROT_READ = 1,
    PROT_WRITE = 2,
    MAP_PRIVATE = 0x02,
    MAP_ANONYMOUS = 0x20,
    MAP_FIXED_NOREPLACE = 0x100000,
    EEXIST = 17,
    PAGE = 4096,
};

static long syscall3(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

// mmap2's sixth argument goes in %ebp, which may be the frame pointer: saved around the call,
// and always 0 here (no file).
static long map(unsigned long address, unsigned long length, long flags)
{
    long result;
    __asm__ volatile("push %%ebp\n\txor %%ebp, %%ebp\n\tint $0x80\n\tpop %%ebp"
                     : "=a"(result)
                     : "a"(SYS_mmap2), "b"(address), "c"(length), "d"(PROT_READ | PROT_WRITE),
                       "S"(flags | MAP_PRIVATE | MAP_ANONYMOUS), "D"(-1)
                     : "memory");
    return result;
}

static unsigned long length_of(const char *text)
{
    unsigned long n = 0;
    while (text[n]) {
        ++n;
    }
    return n;
}

static void say(const char *text)
{
    syscall3(SYS_write, 2, (long)text, (long)length_of(text));
}

static __attribute__((noreturn)) void fail(int status, const char *what)
{
    say("fixed-noreplace: ");
    say(what);
    say("\n");
    syscall3(SYS_exit, status, 0, 0);
    __builtin_unreachable();
}

static int is_error(long result)
{
    return (unsigned long)result > (unsigned long)-4096;
}

// Each page of the mapping holds its own number in every word: a mapping put over it would read
// zeros.
static void fill(unsigned long start, int pages)
{
    for (int page = 0; page < pages; ++page) {
        for (unsigned long *word = (unsigned long *)(start + page * PAGE);
             word < (unsigned long *)(start + (page + 1) * PAGE); ++word) {
            *word = 0x5a5a0000ul + page;
        }
    }
}

static int whole(unsigned long start, int pages)
{
    for (int page = 0; page < pages; ++page) {
        for (unsigned long *word = (unsigned long *)(start + page * PAGE);
             word < (unsigned long *)(start + (page + 1) * PAGE); ++word) {
            if (*word != 0x5a5a0000ul + page) {
                return 0;
            }
        }
    }
    return 1;
}

__attribute__((noreturn)) void _start(void)
{
    // A range known to be free: five pages mapped anywhere, then unmapped. The mapping under test
    // is its middle three pages, with a free page on either side.
    long base = map(0, 5 * PAGE, 0);
    if (is_error(base)) {
        fail(2, "no room for five pages anywhere");
    }
    syscall3(SYS_munmap, base, 5 * PAGE, 0);
    unsigned long start = (unsigned long)base + PAGE;

    if (map(start, 3 * PAGE, MAP_FIXED_NOREPLACE) != (long)start) {
        fail(3, "a request for a free range did not land exactly there");
    }
    fill(start, 3);

    // Over the first page, inside, over the last page, and all of it with room either side.
    static const struct
    {
        long offset;
        int pages;
        const char *what;
    } overlaps[] = {
        {-PAGE, 2, "a request over the mapping's first page did not fail with EEXIST"},
        {PAGE, 1, "a request inside the mapping did not fail with EEXIST"},
        {2 * PAGE, 2, "a request over the mapping's last page did not fail with EEXIST"},
        {-PAGE, 5, "a request over the whole mapping did not fail with EEXIST"},
    };
    for (unsigned i = 0; i < sizeof overlaps / sizeof overlaps[0]; ++i) {
        long result = map(start + overlaps[i].offset, overlaps[i].pages * PAGE, MAP_FIXED_NOREPLACE);
        if (result != -EEXIST) {
            fail(10 + (int)i, overlaps[i].what);
        }
        if (!whole(start, 3)) {
            fail(20 + (int)i, "a refused request changed the mapping under it");
        }
    }

    // The refused requests mapped nothing beside it either: the free pages either side are free.
    if (map(start - PAGE, PAGE, MAP_FIXED_NOREPLACE) != (long)(start - PAGE) ||
        map(start + 3 * PAGE, PAGE, MAP_FIXED_NOREPLACE) != (long)(start + 3 * PAGE)) {
        fail(4, "a refused request took the free page beside the mapping");
    }
    syscall3(SYS_exit, 0, 0, 0);
    __builtin_unreachable();
}
