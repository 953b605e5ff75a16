// Many files at once, side by side.

#include "batch.h"
#include "progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::string base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool is_directory(const char* path) {
    struct stat facts;
    return stat(path, &facts) == 0 && S_ISDIR(facts.st_mode);
}

// What became of one file: its status and what it said, to be told at the end.
struct Outcome {
    int exit_status = EXIT_OK;
    std::string messages;
};

}  // namespace

int run_batch(const Batch& batch, const std::vector<const char*>& files, const char* done,
              const std::function<int(const char* in, const char* out)>& job) {
    if (batch.to && !is_directory(batch.to)) {
        report(batch.to, "no such directory: --to names a directory that exists");
        return EXIT_REFUSED;
    }
    // Where each file goes. Two files of the same name would be written to one
    // place at once: the second is refused.
    std::vector<std::string> outs(files.size());
    std::vector<Outcome> outcomes(files.size());
    std::set<std::string> taken;
    for (std::size_t i = 0; i < files.size(); ++i) {
        outs[i] = batch.to ? std::string(batch.to) + "/" + base_name(files[i]) : files[i];
        if (!taken.insert(outs[i]).second) {
            outcomes[i] = {EXIT_REFUSED, "tgatool: " + std::string(files[i]) + ": another file of the same name is " +
                                             "written to " + outs[i] + "\n"};
            outs[i].clear();
        }
    }

    // The progress counts the bytes of the input files, as the work grows with them.
    std::vector<std::uint64_t> sizes(files.size(), 0);
    Progress progress{0, files.size(), 0, 0, 0};
    for (std::size_t i = 0; i < files.size(); ++i) {
        struct stat facts;
        if (stat(files[i], &facts) == 0 && S_ISREG(facts.st_mode)) sizes[i] = static_cast<std::uint64_t>(facts.st_size);
        progress.bytes += sizes[i];
    }

    std::atomic<std::size_t> next{0}, files_done{0};
    std::atomic<std::uint64_t> bytes_done{0};
    std::mutex mutex;
    std::condition_variable all_done;
    const auto work = [&]() {
        for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
            if (!outs[i].empty()) {
                capture_reports(&outcomes[i].messages);
                outcomes[i].exit_status = job(files[i], outs[i].c_str());
                capture_reports(nullptr);
            }
            bytes_done += sizes[i];
            if (files_done.fetch_add(1) + 1 == files.size()) {
                const std::lock_guard<std::mutex> lock(mutex);
                all_done.notify_all();
            }
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(batch.jobs, files.size());
    for (std::size_t t = 0; t < count; ++t) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those there are do the rest
        }
    }
    if (workers.empty()) work();
    if (isatty(STDERR_FILENO)) {
        // Redrawn at most ten times a second; the workers never wait for it.
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex);
        do {
            progress.files_done = files_done;
            progress.bytes_done = bytes_done;
            progress.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            std::fprintf(stderr, "\r%s\033[K", progress_line(progress).c_str());
        } while (!all_done.wait_for(lock, std::chrono::milliseconds(100), [&] { return files_done == files.size(); }));
        std::fprintf(stderr, "\r\033[K");  // the summary takes the line
    }
    for (std::thread& worker : workers) worker.join();

    std::size_t written = 0;
    for (const Outcome& outcome : outcomes) written += outcome.exit_status == EXIT_OK ? 1 : 0;
    const std::size_t refused = files.size() - written;
    if (refused == 0) {
        std::fprintf(stderr, "tgatool: %zu file%s %s\n", written, written == 1 ? "" : "s", done);
        return EXIT_OK;
    }
    std::fprintf(stderr, "tgatool: %zu of %zu files %s; %zu refused:\n", written, files.size(), done, refused);
    for (const Outcome& outcome : outcomes) std::fputs(outcome.messages.c_str(), stderr);
    return EXIT_REFUSED;
}

int run_one_or_batch(const Arguments& arguments, const char* done,
                     const std::function<int(const char* in, const char* out)>& job) {
    if (arguments.batch.wanted) return run_batch(arguments.batch, arguments.files, done, job);
    return job(arguments.files[0], arguments.files[1]);
}
