#pragma once
// The framework's own small C library. Its names live in this namespace so they never replace the C runtime's,
// which the runtime, zlib and libjpeg keep using for their own blocks.
#include "Base.h"

namespace ANSI {

extern int _errno;	// exists for the libraries; nothing here sets it

// Allocation from the framework's pool: null on any failure, never an exception.
void *malloc(size_t inSize);
void *calloc(size_t inCount, size_t inSize);
void free(void *inPtr);

void *memcpy(void *outDest, const void *inSource, size_t inSize);
void *memset(void *outData, int inValue, size_t inSize);
int memcmp(const void *inA, const void *inB, size_t inSize);
char *strcpy(char *outDest, const char *inSource);
int strcmp(const char *inA, const char *inB);

// Length-prefixed strings: a length byte, then at most 255 bytes.
u8 *pstrcpy(u8 *outDest, const u8 *inSource);
u8 *pstrncpy(u8 *outDest, const u8 *inSource, u32 inMaxSize);
u8 *pstrcat(u8 *outDest, const u8 *inSource);
int pstrcmp(const u8 *inA, const u8 *inB);

// Saturate on overflow; end receives the byte after the last digit, or the text when there was none.
s32 strtol(const char *inText, char **outEnd, int inBase);
u32 strtoul(const char *inText, char **outEnd, int inBase);

// The Windows formatter's conventions.
int sprintf(char *outText, const char *inFormat, ...);

// The exit table: at most 64 procedures, run last registered first by exit.
int atexit(void (*inProc)());
[[noreturn]] void exit(int inCode);
[[noreturn]] void abort();

}
