#include "pictures/picture_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "pictures/sample_buffer.h"

namespace {

// Entries looked at in all, pictures or not: a folder of millions of other files must not
// keep the loader scanning for minutes.
constexpr std::size_t kMostEntriesLooked = 200000;

bool hasPictureName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) return false;
    static const char* const kEndings[] = {".jpg",  ".jpeg", ".jpe", ".png", ".webp",
                                           ".heic", ".heif", ".hif", ".avif"};
    for (const char* ending : kEndings) {
        if (strcasecmp(dot, ending) == 0) return true;
    }
    return false;
}

// The file systems the kernel makes up from its own state: reading them shows no picture, and
// walking them can take long (/proc lists every process's view of the whole tree again) or
// block on device files. /dev is devtmpfs, which statfs tells apart from tmpfs only by where
// it is mounted.
bool isKernelFileSystem(const struct statfs& system, const struct stat& folder) {
    switch (static_cast<unsigned long>(system.f_type)) {
        case PROC_SUPER_MAGIC:
        case SYSFS_MAGIC:
        case CGROUP_SUPER_MAGIC:
        case CGROUP2_SUPER_MAGIC:
        case DEVPTS_SUPER_MAGIC:
        case DEBUGFS_MAGIC:
        case TRACEFS_MAGIC:
        case SECURITYFS_MAGIC:
        case PSTOREFS_MAGIC:
        case BPF_FS_MAGIC:
        case EFIVARFS_MAGIC:
        case BINFMTFS_MAGIC:
        case HUGETLBFS_MAGIC:
        case 0x19800202ul:  // mqueue
        case SELINUX_MAGIC:
        case SMACK_MAGIC:
        case 0x62656570ul:  // configfs
        case 0x65735543ul:  // fusectl
            return true;
        case TMPFS_MAGIC: {
            struct stat devices {};
            return stat("/dev", &devices) == 0 && devices.st_dev == folder.st_dev;
        }
        default:
            return false;
    }
}

std::string joined(const std::string& folder, const char* name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace

std::vector<std::string> listPictureFiles(const std::string& folder, std::size_t limit,
                                          const std::atomic<bool>& stop, PictureReport* report) {
    std::vector<std::string> files;
    std::set<std::pair<dev_t, ino_t>> entered;
    std::vector<std::string> waiting = {folder};
    std::size_t looked = 0;
    while (!waiting.empty() && files.size() < limit && looked < kMostEntriesLooked &&
           !stop.load()) {
        const std::string current = waiting.back();
        waiting.pop_back();
        struct stat status {};
        if (stat(current.c_str(), &status) != 0) {
            reportSkipped(report, current, std::strerror(errno));
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            reportSkipped(report, current, "not a folder");
            continue;
        }
        if (!entered.insert({status.st_dev, status.st_ino}).second) continue;
        struct statfs system {};
        if (statfs(current.c_str(), &system) == 0 && isKernelFileSystem(system, status)) {
            reportPassedOver(report, current, "a file system of the kernel's, not of pictures");
            continue;
        }
        DIR* directory = opendir(current.c_str());
        if (directory == nullptr) {
            reportSkipped(report, current, std::strerror(errno));
            continue;
        }
        while (files.size() < limit && looked < kMostEntriesLooked && !stop.load()) {
            const dirent* entry = readdir(directory);
            if (entry == nullptr) break;
            ++looked;
            if (entry->d_name[0] == '.') continue;
            const std::string path = joined(current, entry->d_name);
            struct stat entryStatus {};
            // Followed: a link to a picture or a folder counts as what it points at. A
            // dangling link, or an entry gone since the listing, is simply not there.
            if (stat(path.c_str(), &entryStatus) != 0) continue;
            if (S_ISDIR(entryStatus.st_mode)) {
                waiting.push_back(path);
            } else if (hasPictureName(entry->d_name)) {
                if (S_ISREG(entryStatus.st_mode)) {
                    files.push_back(path);
                } else {
                    reportSkipped(report, path, "not a regular file");
                }
            }
        }
        closedir(directory);
    }
    std::sort(files.begin(), files.end());
    return files;
}

bool canListFolder(const std::string& folder, std::string* problem) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0) {
        problem->assign(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        problem->assign("not a folder");
        return false;
    }
    DIR* directory = opendir(folder.c_str());
    if (directory == nullptr) {
        problem->assign(std::strerror(errno));
        return false;
    }
    closedir(directory);
    return true;
}

bool readPictureFile(const std::string& path, std::size_t maxBytes,
                     std::vector<unsigned char>* bytes, std::string* problem) {
    // Non-blocking: should a FIFO take the file's place after the listing, opening it does not
    // wait for a writer, and the check below turns it away.
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        problem->assign(std::strerror(errno));
        return false;
    }
    struct stat status {};
    bool ok = fstat(file, &status) == 0;
    if (!ok) {
        problem->assign(std::strerror(errno));
    } else if (!S_ISREG(status.st_mode)) {
        problem->assign("not a regular file");
        ok = false;
    } else if (static_cast<unsigned long long>(status.st_size) > maxBytes) {
        problem->assign("file too large");
        ok = false;
    }
    if (ok && !allocateSamples(bytes, static_cast<std::size_t>(status.st_size))) {
        problem->assign("not enough memory to read the file");
        ok = false;
    }
    if (ok) {
        std::size_t got = 0;
        while (got < bytes->size()) {
            const ssize_t n = read(file, bytes->data() + got, bytes->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                problem->assign(std::strerror(errno));
                ok = false;
                break;
            }
            if (n == 0) break;  // shrunk since fstat: what is there is decoded, or refused
            got += static_cast<std::size_t>(n);
        }
        bytes->resize(got);
    }
    close(file);
    return ok;
}
