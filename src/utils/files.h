#pragma once
// Whole-file helpers. Readers of a user's files take only regular files (a folder, a pipe or a
// device is refused before anything is allocated or anything blocks) of a bounded size.
#include <cstdio>
#include <string>
#include <vector>
#include "types.h"

// The bound of readers that name none of their own.
constexpr u64 FILE_READ_DEFAULT_MAX = 256ull * 1024 * 1024;

// Opens path for reading ("rb") when it is a regular file of at most maxSize bytes; else
// nullptr with why saying what is wrong ("does not exist", "is a folder, not a file", "is larger than ...").
// size (if given) receives the file's length.
FILE* OpenRegularFile(const std::string& path, u64 maxSize, std::string& why, u64* size = nullptr);
// Whether path is a folder this process can list; false with why ("does not exist", "is a
// file, not a folder", ...).
bool CheckReadableFolder(const std::string& path, std::string& why);
// Reads the whole file; false when it cannot be opened or read, or is not a regular file of at
// most maxSize bytes (why, if given, says which). out is changed only on success.
bool ReadFileToVector(const std::string& path, std::vector<u8>& out, u64 maxSize = FILE_READ_DEFAULT_MAX,
                      std::string* why = nullptr);
// Whether a writer may create or replace the file at path: true when nothing is there yet, for
// a character device (/dev/null), and for a regular file with a write permission bit that this
// process may write (no write bit counts even for a user whom the system would let write
// anyway). false with why ("the file is read-only", "it is a folder", "it is not a regular
// file" for a pipe, which would block the open). Symbolic links count as their target.
bool CheckWritableTarget(const std::string& path, std::string& why);
// Opens path for writing ("wb") after CheckWritableTarget; a FIFO or device is refused before
// the open, so nothing blocks. nullptr with why on failure.
FILE* OpenOutputFile(const std::string& path, std::string& why);
// Writes the file anew ("wb"); false on any failure.
bool WriteVectorToFile(const std::string& path, const std::vector<u8>& data);

// Replaces the file at path with data so that a crash leaves either the old or the new file:
// the data goes to a unique temporary beside the file (so two runs never share one), is synced,
// renamed over the file, and the folder is synced. A symbolic link keeps pointing at its target,
// which is the file written; a file the user made read-only is refused and kept; a new file
// gets the usual permissions (0666 less the umask), a replaced one keeps its own. false with
// why on any failure, the old file then untouched. Temporaries of the same file that a writer
// killed before its rename left behind (its process gone) are removed first.
bool WriteFileAtomic(const std::string& path, const void* data, size_t size, std::string& why);
// The checks WriteFileAtomic makes before it writes anything, for writers that must know every
// target takes its file before they touch any.
bool CanReplaceFile(const std::string& path, std::string& why);
inline bool WriteFileAtomic(const std::string& path, const std::vector<u8>& data, std::string& why) {
    return WriteFileAtomic(path, data.data(), data.size(), why);
}
// Before the first write of a run replaces a save: the file as it was goes to path + ".bak", a
// new file put in place of whatever stands there (a link there is replaced, never followed; a
// folder, a device or a read-only file is refused and kept). true when the copy is made or there
// is no file yet; false with why when the file cannot be read (at most maxSize bytes), the copy
// cannot be made, or the ".bak" is one of inputs (the files the run reads, see SameEntry).
bool KeepBackupCopy(const std::string& path, u64 maxSize, const std::vector<std::string>& inputs,
                    std::string& why);
// Whether both paths name one existing file (through links and second names, by device and
// inode); "archive|member" stands for its archive.
bool SameFile(const std::string& a, const std::string& b);
// Whether entry itself (a link not followed) is the file that file names, a second name of it,
// or the link file is: a new file put in place of entry would take that file's place.
bool SameEntry(const std::string& entry, const std::string& file);
