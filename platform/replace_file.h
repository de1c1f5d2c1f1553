// Replacing a file whole, or making a new one never replacing any: the new contents go to a
// temporary file beside it, which is then renamed over it, so that a reader finds the old file or
// the new one, never a part of either.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

// The file written when `path` is: the file its symbolic links lead to (a relative link's
// target taken from the link's own folder), also when that file does not exist yet; `path`
// itself when it is no link. nullopt when the links go round in a loop or too deep.
std::optional<std::string> file_named(const std::string& path);

// Whether `path` can be replaced now: "" when it can, else the reason, naming the path: the
// file it names must be a regular file or none, its folder must take a new file, and in a
// sticky folder (/tmp) a file there must be this user's, or the folder, as the kernel would
// otherwise refuse the rename. Leaves nothing behind.
std::string check_replaceable(const std::string& path);

// Replaces the file at `path` (the file it names, through symbolic links) with the `size` bytes at
// `data`, on the disk before it is renamed into place: "" when done, else the reason. On failure
// the old file stays as it was; the temporary never stays behind, not even when a signal ends the
// program meanwhile (platform/ending_signals.h). The file keeps the permissions of the one it
// replaces, and its owner and group where this process may give them; a new file's mode is 0666
// less the umask. Every name the file system takes works: the temporary's is short.
std::string replace_file(const std::string& path, const void* data, std::size_t size);

// Makes the file `path` with the `size` bytes at `data`, whole or not at all, as replace_file
// does, but never over a file already there: "" when done; "exists" (errno EEXIST) when
// `path` is taken; else the reason.
std::string create_file_whole(const std::string& path, const void* data, std::size_t size);
