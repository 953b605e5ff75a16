// Many files at once, side by side.

#include "batch.h"
#include "file_identity.h"
#include "picture_signature.h"
#include "pictures.h"
#include "progress.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <vector>

namespace {

std::string base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool ends_in(const std::string& name, const char* suffix) {
    const std::size_t length = std::strlen(suffix);
    return name.size() > length && strcasecmp(name.c_str() + name.size() - length, suffix) == 0;
}

// The name `file` gets in --to's directory: its own when it names a TGA or PNG
// file (the suffix says which is written), else its own with the suffix made
// .tga, as the picture is written as TGA: photo.jpg becomes photo.tga.
std::string output_name(const char* file) {
    std::string name = base_name(file);
    if (ends_in(name, ".tga") || names_png(name.c_str())) return name;
    const std::size_t dot = name.rfind('.');
    return (dot == std::string::npos || dot == 0 ? name : name.substr(0, dot)) + ".tga";
}

// Why --in-place refuses `file`, or nothing: a picture is replaced only by one of
// its own format, as its name promises (a PNG output for a .png name, else TGA),
// so that a JPEG never ends up as TGA bytes under its .jpg name. A format
// tgatool does not read is left for the decoder to refuse in its own words.
std::string in_place_refusal(const char* file) {
    std::uint8_t head[PICTURE_SIGNATURE_BYTES];
    ssize_t size = 0;
    struct stat facts;
    const int descriptor = open(file, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) return "";
    if (fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode)) size = read(descriptor, head, sizeof head);
    close(descriptor);
    const char* format = size > 0 ? picture_signature_format(head, static_cast<std::size_t>(size)) : nullptr;
    PictureFormat known{};
    const bool readable = format && picture_format_named(format, &known);
    if (format && !readable) return "";
    const std::string remedy = ": write it with --to DIR instead, which leaves it as it is";
    if (names_png(file)) {
        if (format && std::strcmp(format, "PNG") == 0) return "";
        return std::string(file) + " holds " + (format ? std::string("a ") + format + " picture" : "no PNG picture") +
               ", and --in-place would write a PNG file over it" + remedy;
    }
    if (!format) return "";
    return std::string(file) + " is a " + format + " picture, and --in-place would write a TGA file under its name" +
           remedy + " (as " + output_name(file) + ")";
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

int run_batch(const Batch& batch, const std::vector<const char*>& named, const char* done,
              const std::function<int(const char* in, const char* out)>& job) {
    if (batch.to && !is_directory(batch.to)) {
        report(batch.to, "no such directory: --to names a directory that exists");
        return EXIT_REFUSED;
    }
    // The jobs: each file once, however often it is named, and where it goes.
    // Files are told apart by what they are (links followed): two jobs never
    // write one file, and no job reads a file that another one replaces, which
    // it would read half old and half new; the second of either is refused.
    std::vector<const char*> files;
    std::vector<std::string> outs;
    std::vector<Outcome> outcomes;
    using Key = std::tuple<dev_t, ino_t, std::string>;
    const auto key = [](const FileIdentity& identity, const std::string& path) {
        return identity.known ? Key{identity.device, identity.inode, identity.name} : Key{0, 0, path};
    };
    std::map<std::pair<Key, Key>, std::size_t> done_already;
    std::map<Key, std::size_t> writer;  // the job that writes each output
    std::vector<Key> input_keys;
    for (const char* file : named) {
        const std::string out = batch.to ? std::string(batch.to) + "/" + output_name(file) : file;
        const Key in_key = key(file_identity(file), file), out_key = key(file_identity(out.c_str()), out);
        if (!done_already.emplace(std::make_pair(in_key, out_key), files.size()).second) continue;
        Outcome outcome;
        const auto [other, first] = writer.emplace(out_key, files.size());
        if (!first) {
            const std::string& other_out = outs[other->second];
            std::string why = "another file of the same name is written to " + out;
            if (other_out != out) {
                why = "its output " + out + " is the file that ";
                why += files[other->second];
                why += " is written to as " + other_out + ", and a file holds one picture";
            }
            outcome = {EXIT_REFUSED, "tgatool: " + std::string(file) + ": " + why + "\n"};
        }
        files.push_back(file);
        outs.push_back(outcome.exit_status == EXIT_OK ? out : "");
        outcomes.push_back(outcome);
        input_keys.push_back(in_key);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto other = writer.find(input_keys[i]);
        if (outs[i].empty() || other == writer.end() || other->second == i) continue;
        outcomes[i] = {EXIT_REFUSED, "tgatool: " + std::string(files[i]) + ": it is " + outs[other->second] +
                                         ", which " + files[other->second] +
                                         " replaces: the two want a batch each, this one first\n"};
        outs[i].clear();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (batch.to || outs[i].empty()) continue;
        const std::string refusal = in_place_refusal(files[i]);
        if (refusal.empty()) continue;
        outcomes[i] = {EXIT_REFUSED, "tgatool: " + refusal + "\n"};
        outs[i].clear();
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
