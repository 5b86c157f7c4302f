#pragma once
// Byte streams of the program: savestate chunks, movie files, save files and dumps all go through
// EMUFILE. Values are written little-endian.
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "types.h"

class EMUFILE_MEMORY;

class EMUFILE {
  public:
    virtual ~EMUFILE() = default;

    // A memory stream holding this stream's whole content, or null.
    virtual std::unique_ptr<EMUFILE_MEMORY> MemWrap() = 0;
    virtual bool IsEof() = 0;
    // The host file handle, or null for streams without one.
    virtual FILE* GetFilePointer() { return nullptr; }
    virtual int PrintFormattedV(const char* format, va_list args) = 0;
    int PrintFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Next byte, or EOF (-1).
    virtual int GetChar() = 0;
    virtual int PutChar(int c) = 0;
    // fgets-style: up to size-1 bytes, stopping after '\n'; null at the end of the data.
    virtual char* ReadLine(char* buffer, int size);
    // Bytes read; fewer than asked (end of data) sets the fail flag.
    virtual size_t Read(void* buffer, size_t bytes) = 0;
    // A write that stores fewer bytes than asked sets the fail flag.
    virtual void Write(const void* buffer, size_t bytes) = 0;
    // origin SEEK_SET, SEEK_CUR or SEEK_END; 0 on success.
    virtual int Seek(s64 offset, int origin) = 0;
    virtual s64 Tell() = 0;
    virtual s64 Size() = 0;
    virtual void Flush() {}
    virtual void Truncate(s64 length) = 0;

    bool Fail() const { return failbit; }
    void SetFail(bool fail = true) { failbit = fail; }
    void ClearFail() { failbit = false; }

    // Little-endian helpers. The readers return false (and leave the value) on a short read.
    void WriteU8(u8 v) { Write(&v, 1); }
    void WriteU16(u16 v);
    void WriteU32(u32 v);
    void WriteU64(u64 v);
    void WriteS8(s8 v) { WriteU8(static_cast<u8>(v)); }
    void WriteS16(s16 v) { WriteU16(static_cast<u16>(v)); }
    void WriteS32(s32 v) { WriteU32(static_cast<u32>(v)); }
    void WriteS64(s64 v) { WriteU64(static_cast<u64>(v)); }
    void WriteBool32(bool v) { WriteU32(v ? 1 : 0); }
    void WriteDouble(double v);
    // Every width signed and unsigned both ways (a few have no caller yet: formats add fields).
    bool ReadU8(u8& v);
    bool ReadU16(u16& v);
    bool ReadU32(u32& v);
    bool ReadU64(u64& v);
    bool ReadS16(s16& v);
    bool ReadS32(s32& v);
    bool ReadBool32(bool& v);
    bool ReadDouble(double& v);
    void WriteBuffer(const std::vector<u8>& data);

    // Reads a u32 length and that many bytes into the memory stream (replacing its content);
    // false when the length runs past the end of this stream.
    static bool ReadMemoryStream(EMUFILE& is, EMUFILE_MEMORY& os);
    // Writes the u32 length and the bytes of a memory stream.
    static void WriteMemoryStream(EMUFILE& os, EMUFILE_MEMORY& ms);

  protected:
    bool failbit = false;
};

// A stream over a growable byte vector, owned or borrowed from the caller. Seeking or writing past
// the end grows it (with zeros).
class EMUFILE_MEMORY : public EMUFILE {
  public:
    EMUFILE_MEMORY();
    explicit EMUFILE_MEMORY(s32 preallocate);
    // Borrows the caller's vector; its current content is the stream's content.
    explicit EMUFILE_MEMORY(std::vector<u8>* underlying);
    EMUFILE_MEMORY(const void* data, s32 size);
    ~EMUFILE_MEMORY() override;
    EMUFILE_MEMORY(const EMUFILE_MEMORY&) = delete;
    EMUFILE_MEMORY& operator=(const EMUFILE_MEMORY&) = delete;

    std::unique_ptr<EMUFILE_MEMORY> MemWrap() override;
    bool IsEof() override { return pos >= len; }
    int PrintFormattedV(const char* format, va_list args) override;
    int GetChar() override;
    int PutChar(int c) override;
    size_t Read(void* buffer, size_t bytes) override;
    void Write(const void* buffer, size_t bytes) override;
    int Seek(s64 offset, int origin) override;
    s64 Tell() override { return pos; }
    s64 Size() override { return len; }
    void Truncate(s64 length) override;

    std::vector<u8>* GetVector() { return vec; }
    u8* Data() { return vec->empty() ? nullptr : vec->data(); }

  protected:
    std::unique_ptr<std::vector<u8>> ownedVec; // the bytes when no vector was given
    std::vector<u8>* vec;
    s32 pos = 0;
    s32 len = 0;
    // Makes the vector at least `size` bytes; false when size exceeds the 32-bit position range.
    bool Reserve(s64 size);
};

// A stream over a host file. Paths are UTF-8.
class EMUFILE_HOSTFILE : public EMUFILE {
  public:
    EMUFILE_HOSTFILE() = default;
    EMUFILE_HOSTFILE(const std::string& path, const char* mode) { Open(path, mode); }
    ~EMUFILE_HOSTFILE() override { Close(); }
    EMUFILE_HOSTFILE(const EMUFILE_HOSTFILE&) = delete;
    EMUFILE_HOSTFILE& operator=(const EMUFILE_HOSTFILE&) = delete;

    // Modes as fopen: "rb", "wb", "ab", "r", "w", "r+b"... A failed open sets the fail flag and the
    // stream then holds no file. Returns whether the file is open.
    bool Open(const std::string& path, const char* mode);
    // Opens a user's file for reading through OpenRegularFile: a folder, a pipe or a device is
    // refused without blocking, and so is a file larger than maxSize. false with why.
    bool OpenForReading(const std::string& path, u64 maxSize, std::string& why);
    void Close();
    bool IsOpen() const { return fp != nullptr; }
    const std::string& GetPath() const { return path; }

    std::unique_ptr<EMUFILE_MEMORY> MemWrap() override;
    bool IsEof() override;
    FILE* GetFilePointer() override { return fp; }
    int PrintFormattedV(const char* format, va_list args) override;
    int GetChar() override;
    int PutChar(int c) override;
    char* ReadLine(char* buffer, int size) override;
    size_t Read(void* buffer, size_t bytes) override;
    void Write(const void* buffer, size_t bytes) override;
    int Seek(s64 offset, int origin) override;
    s64 Tell() override;
    s64 Size() override;
    void Flush() override;
    void Truncate(s64 length) override;

  private:
    FILE* fp = nullptr;
    std::string path;
    std::string mode;
};
