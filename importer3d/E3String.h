#pragma once
// The plug-in's wide string: one pointer to a system-heap block {int32 length, characters, 0},
// null when empty. Host objects embed it, so the block comes from malloc.
#include <cstddef>
#include <cstdint>
#include <cwchar>

struct e3_STREAM;

struct e3_STRING {
    void* block = nullptr;

    e3_STRING() = default;
    e3_STRING(const e3_STRING& other);
    e3_STRING& operator=(const e3_STRING& other);
    ~e3_STRING();

    int ReAlloc(int count);
    int Set(const wchar_t* text);
    int Set(const char* text);
    int Set(const e3_STRING& other);
    int Add(wchar_t c);
    int Add(const wchar_t* text);
    int Add(const char* text);
    int Add(const e3_STRING& other);
    void Done();
    int Length() const;
    wchar_t* GetBuffer() const;
    wchar_t* NewStr() const;
    int Get(wchar_t* dst, int max) const;
    int Get(char* dst, int max) const;
    int Compare(const wchar_t* text) const;
    int Compare(const e3_STRING& other) const;
    int CompareNoCase(const e3_STRING& other) const;
    int ToInt(bool* failed) const;
    double ToFloat(bool* failed) const;
    bool IsNumeric() const;
    int Save(e3_STREAM* stream, unsigned short chunkId) const;
    int Load(e3_STREAM* stream);
};

int e3wcscmp(const wchar_t* a, const wchar_t* b);
int wcsicmp(const wchar_t* a, const wchar_t* b);
wchar_t* strcpyW(wchar_t* dst, const wchar_t* src);
wchar_t* strcatW(wchar_t* dst, const wchar_t* src);
wchar_t* strcpynW(wchar_t* dst, const wchar_t* src, int n);
char* strcpynA(char* dst, const char* src, int n);
wchar_t* NewStr(const wchar_t* text);
char* NewStr(const char* text);
wchar_t* NewStrW(const char* text);
char* NewStrA(const wchar_t* text);
void AtoW(const char* src, wchar_t* dst);
int WtoA(const wchar_t* src, char* dst);
int AtoWex(const char* src, wchar_t* dst, int n);
int WtoAex(const wchar_t* src, char* dst, int n);
int QueryAtoWBufSize(const char* text);
int QueryWtoABufSize(const wchar_t* text);
int e3sprintf(wchar_t* dst, size_t size, const wchar_t* format, ...);
void AllTrim(char* text);
int CmpNameExW(const wchar_t* pattern, const wchar_t* name);
int CmpPatternAndName(const wchar_t* patterns, const wchar_t* name);
