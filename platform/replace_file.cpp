// Replacing a file whole, through a temporary file beside it and a rename.
#include "replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ending_signals.h"
#include "write_all.h"

namespace {

// The temporary's name in the folder of the file it replaces: hidden, and short, so that
// every name the file system takes for the file itself can be replaced.
constexpr char temporary_name[] = ".tmp-XXXXXX";
constexpr mode_t permission_bits = 0777;
constexpr int most_links = 40;  // symbolic links followed in a row, as the kernel's limit

// The folder part of `path`, with its slash: "" for a name in the working folder.
std::string folder_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The temporary that exists right now, for a signal's handler to remove; nullptr: none.
std::atomic<const char*> temporary_in_use{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from signal handlers");

// Async-signal-safe: removes the temporary, should a signal end the program.
void remove_temporary()
{
    if (const char* t = temporary_in_use.exchange(nullptr)) unlink(t);
}

// While one lives, the signals that end the program from outside wait, so that a temporary
// is never created, renamed or removed without temporary_in_use saying so.
class HeldEndingSignals {
public:
    HeldEndingSignals()
    {
        sigset_t ending{};
        sigemptyset(&ending);
        add_outside_ending_signals(ending);
        pthread_sigmask(SIG_BLOCK, &ending, &before_);
    }
    ~HeldEndingSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    HeldEndingSignals(const HeldEndingSignals&) = delete;
    HeldEndingSignals& operator=(const HeldEndingSignals&) = delete;

private:
    sigset_t before_;
};

// A temporary file beside `path`, removed again when it ends unless renamed over `path`
// first. From creation to its end, a signal that ends the program removes it too.
class Temporary {
public:
    explicit Temporary(const std::string& path)
    {
        name_ = folder_of(path) + temporary_name;
        const HeldEndingSignals held;
        fd_ = mkstemp(name_.data());
        if (fd_ < 0) return;
        take_ending_signals(remove_temporary);
        temporary_in_use.store(name_.c_str());
        created_ = true;
    }
    ~Temporary()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!created_) return;
        const HeldEndingSignals held;
        remove_temporary();
        release_ending_signals();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;

    int fd() const { return fd_; }  // -1, with errno set, when it could not be created

    // Closes it: false, with errno set, when what was written did not reach the disk.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    // Renames the temporary over `path`: false, with errno set, when it stays where it is.
    bool rename_over(const std::string& path)
    {
        const HeldEndingSignals held;
        if (std::rename(name_.c_str(), path.c_str()) != 0) return false;
        temporary_in_use.store(nullptr);
        return true;
    }

    // Gives the temporary the name `path` only where nothing has that name yet: false, with
    // errno set (EEXIST when something has), when it stays where it is. A file system that
    // cannot rename so in one step gets a second name for it instead, which never replaces a
    // file either; the temporary's own name then goes when it ends.
    bool rename_to_new(const std::string& path)
    {
        const HeldEndingSignals held;
        if (renameat2(AT_FDCWD, name_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
            temporary_in_use.store(nullptr);
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) return false;
        return link(name_.c_str(), path.c_str()) == 0;
    }

private:
    std::string name_;
    int fd_ = -1;
    bool created_ = false;
};

// The mode a newly created file gets: read and write for all, less the umask.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the temporary the permissions of the file it replaces (and its owner and group as
// far as this process may), or a new file's mode when there is none; mkstemp makes it private.
void take_mode(int fd, const std::string& path)
{
    struct stat old {};
    if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
        fchmod(fd, new_file_mode());
        return;
    }
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, uid_t(-1), old.st_gid) != 0)
        errno = 0;  // the owner and group stay this process's own
    fchmod(fd, old.st_mode & permission_bits);
}

// Whether the sticky bit of the folder of `file` (which exists, `about` its stat) keeps this
// user from renaming over it: it does unless the file or the folder is the user's, or the
// user is root.
bool sticky_folder_refuses(const std::string& file, const struct stat& about)
{
    const uid_t user = geteuid();
    if (user == 0 || about.st_uid == user) return false;
    const std::string folder = folder_of(file);
    struct stat holder {};
    if (stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) return false;
    return (holder.st_mode & S_ISVTX) != 0 && holder.st_uid != user;
}

}  // namespace

std::optional<std::string> file_named(const std::string& path)
{
    std::string at = path;
    for (int followed = 0; followed <= most_links; ++followed) {
        struct stat about {};
        if (lstat(at.c_str(), &about) != 0 || !S_ISLNK(about.st_mode)) return at;
        char target[PATH_MAX];
        const ssize_t length = readlink(at.c_str(), target, sizeof target);
        if (length < 0) return at;  // gone meanwhile: what it names is found out when written
        if (std::size_t(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        const std::string_view to(target, std::size_t(length));
        at = to.starts_with('/') ? std::string(to) : folder_of(at).append(to);
    }
    errno = ELOOP;
    return std::nullopt;
}

std::string check_replaceable(const std::string& path)
{
    const std::optional<std::string> file = file_named(path);
    if (!file) return "cannot write " + path + ": " + std::strerror(errno);
    struct stat st {};
    const bool exists = stat(file->c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) return path + " is not a regular file";
    // A name too long, say: the temporary's own, shorter, would not find it out.
    if (!exists && errno != ENOENT) return "cannot write " + path + ": " + std::strerror(errno);
    if (exists && sticky_folder_refuses(*file, st))
        return "cannot write " + path + ": " + std::strerror(EPERM) +
               " (another user's file, in a sticky folder)";
    const Temporary temporary(*file);
    if (temporary.fd() < 0) return "cannot write " + path + ": " + std::strerror(errno);
    return "";
}

std::string replace_file(const std::string& path, const void* data, std::size_t size)
{
    const std::optional<std::string> file = file_named(path);
    if (!file) return std::strerror(errno);
    Temporary temporary(*file);
    if (temporary.fd() < 0) return std::strerror(errno);
    take_mode(temporary.fd(), *file);
    if (!write_all(temporary.fd(), data, size) || fsync(temporary.fd()) != 0 ||
        !temporary.close() || !temporary.rename_over(*file))
        return std::strerror(errno);
    return "";
}

std::string create_file_whole(const std::string& path, const void* data, std::size_t size)
{
    Temporary temporary(path);
    if (temporary.fd() < 0) return std::strerror(errno);
    fchmod(temporary.fd(), new_file_mode());  // mkstemp makes it private
    if (!write_all(temporary.fd(), data, size) || fsync(temporary.fd()) != 0 || !temporary.close())
        return std::strerror(errno);
    if (!temporary.rename_to_new(path)) return errno == EEXIST ? "exists" : std::strerror(errno);
    return "";
}
