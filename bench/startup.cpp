// bench_startup [--runs N] [--platform NAME] [--tsv]
//
// Times the whole process of the program (bench_startup_app: the program's own main() until its
// event loop is first idle with the window on screen, then its normal close) against a floor
// program (bench_startup_floor: a bare window with one Chinese label, same fonts, same platform
// plugin). The two run in turn, A B A B ..., and the medians, their ratio, the peak resident sizes
// and the private dirty memory with the window up are printed. Each run gets a private, empty
// runtime directory, as a fresh login has.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long long monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample
{
    double totalMs = 0;
    double loadMs = 0;     // exec until the application object exists: loading and Qt's own set-up
    double buildMs = 0;    // until idle with the window on screen
    double teardownMs = 0; // until the process has ended
    double peakMiB = 0;
    double dirtyMiB = 0; // private dirty pages with the window up and the loop idle
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

Sample runOnce(const std::string &program, const std::vector<std::string> &extraEnvironment)
{
    // A login's runtime directory is a tmpfs (/run/user/UID), and the working copy's write and
    // removal cost far less there than on a disk's file system: use the tmpfs every Linux has.
    char runtimeTemplate[] = "/dev/shm/verdanth-bench-XXXXXX";
    char fallbackTemplate[] = "/tmp/verdanth-bench-XXXXXX";
    const char *runtime = access("/dev/shm", W_OK) == 0 ? mkdtemp(runtimeTemplate) : mkdtemp(fallbackTemplate);
    if (!runtime) {
        fail(std::string("mkdtemp: ") + std::strerror(errno));
    }
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back(std::string("XDG_RUNTIME_DIR=") + runtime);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char *> envp;
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        fail(std::string("pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string path = program;
    char *argv[] = {path.data(), nullptr};

    const long long started = monotonicNs();
    pid_t child = 0;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output[1]);
    if (error != 0) {
        fail(program + ": " + std::strerror(error));
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long ended = monotonicNs();

    char buffer[256] = {};
    const ssize_t got = read(output[0], buffer, sizeof buffer - 1);
    close(output[0]);
    rmdir(runtime);
    long long application = 0;
    long long idle = 0;
    long long dirtyKiB = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(program + " did not end normally (status " + std::to_string(status) + ")");
    }
    if (got <= 0 || std::sscanf(buffer, "application %lld idle %lld dirty %lld", &application, &idle, &dirtyKiB) != 3) {
        fail(program + " never reached an idle event loop with its window on screen");
    }
    Sample sample;
    sample.totalMs = static_cast<double>(ended - started) / 1e6;
    sample.loadMs = static_cast<double>(application - started) / 1e6;
    sample.buildMs = static_cast<double>(idle - application) / 1e6;
    sample.teardownMs = static_cast<double>(ended - idle) / 1e6;
    sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    sample.dirtyMiB = static_cast<double>(dirtyKiB) / 1024.0;
    return sample;
}

double median(std::vector<Sample> samples, double Sample::*field)
{
    std::vector<double> values;
    for (const Sample &sample : samples) {
        values.push_back(sample.*field);
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string besideMe(const char *name)
{
    std::vector<char> self(4096);
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    std::string directory = n > 0 ? std::string(self.data(), static_cast<std::size_t>(n)) : std::string("./x");
    return directory.substr(0, directory.rfind('/') + 1) + name;
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 21;
    bool tsv = false;
    std::string platform;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--platform" && i + 1 < argc) {
            platform = argv[++i];
        } else if (arg == "--tsv") {
            tsv = true;
        } else {
            std::fprintf(stderr, "usage: %s [--runs N] [--platform NAME] [--tsv]\n", argv[0]);
            return 2;
        }
    }
    if (platform.empty()) {
        const char *inherited = std::getenv("QT_QPA_PLATFORM");
        platform = inherited && *inherited ? inherited : "offscreen";
    }
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=" + platform, "QT_LOGGING_RULES=qt.qpa.*=false"};
    const std::string floorProgram = besideMe("bench_startup_floor");
    const std::string appProgram = besideMe("bench_startup_app");

    struct stat collection
    {
    };
    if (stat(VERDANTH_BENCH_COLLECTION_FILE, &collection) != 0) {
        fail(std::string(VERDANTH_BENCH_COLLECTION_FILE) + ": " + std::strerror(errno));
    }
    const double collectionMiB = static_cast<double>(collection.st_size) / (1024.0 * 1024.0);

    // A program just linked stays in the page cache as dirty pages until they are written back,
    // and the kernel counts those it maps as the process's private dirty memory: written back
    // first, they are the clean file pages they are.
    sync();
    // One untimed pair first: the programs and libraries into the page cache.
    runOnce(floorProgram, environment);
    runOnce(appProgram, environment);
    std::vector<Sample> floor;
    std::vector<Sample> app;
    for (int run = 0; run < runs; ++run) {
        floor.push_back(runOnce(floorProgram, environment));
        app.push_back(runOnce(appProgram, environment));
    }

    const double floorMs = median(floor, &Sample::totalMs);
    const double appMs = median(app, &Sample::totalMs);
    const double floorPeak = median(floor, &Sample::peakMiB);
    const double appPeak = median(app, &Sample::peakMiB);
    const double floorDirty = median(floor, &Sample::dirtyMiB);
    const double appDirty = median(app, &Sample::dirtyMiB);
    if (tsv) {
        std::printf("%s\t%.1f\t%.1f\t%.2f\t%.1f\t%.1f\t%.2f\t%.2f\t%.2f\n", platform.c_str(), floorMs, appMs,
                    appMs / floorMs, floorPeak, appPeak, floorDirty, appDirty, collectionMiB);
        return 0;
    }
    std::printf("start-up on %s, %d runs of each, interleaved; medians\n", platform.c_str(), runs);
    std::printf("%-10s %9s %9s %9s %9s %12s %18s\n", "", "total ms", "load", "to idle", "teardown", "peak RSS MiB",
                "private dirty MiB");
    for (const auto &[name, samples] : {std::pair{"floor", &floor}, std::pair{"program", &app}}) {
        std::printf("%-10s %9.1f %9.1f %9.1f %9.1f %12.1f %18.2f\n", name, median(*samples, &Sample::totalMs),
                    median(*samples, &Sample::loadMs), median(*samples, &Sample::buildMs),
                    median(*samples, &Sample::teardownMs), median(*samples, &Sample::peakMiB),
                    median(*samples, &Sample::dirtyMiB));
    }
    std::printf("ratio %.2f×; private dirty floor + %.2f MiB = floor + %.2f× the collection file (%.2f MiB)\n",
                appMs / floorMs, appDirty - floorDirty, (appDirty - floorDirty) / collectionMiB, collectionMiB);
    return 0;
}
