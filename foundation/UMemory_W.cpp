// Seed implementation so the other modules link; replaced by the pool and handle modules.
#include "UMemory.h"
#include "UError.h"
#include "Win.h"
#include <cstring>

void UMemory::Init() {}
TPtr UMemory::New(size_t n) { if (!n) __Fail(1, 2); void *p = ::HeapAlloc(::GetProcessHeap(), 0, n); if (!p) __Fail(3, 101); return (TPtr)p; }
TPtr UMemory::New(const void *d, size_t n) { TPtr p = New(n); if (d) std::memcpy(p, d, n); return p; }
TPtr UMemory::NewClear(size_t n) { TPtr p = New(n); std::memset(p, 0, n); return p; }
void UMemory::Dispose(TPtr p) { if (p) ::HeapFree(::GetProcessHeap(), 0, p); }
TPtr UMemory::Reallocate(TPtr p, size_t n) { if (!p) return n ? New(n) : nullptr; if (!n) { Dispose(p); return nullptr; } void *q = ::HeapReAlloc(::GetProcessHeap(), 0, p, n); if (!q) __Fail(3, 101); return (TPtr)q; }

static HGLOBAL H(THdl h) { return (HGLOBAL)h; }
THdl UMemory::NewHandle(u32 n, u32) { HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, n + 4); if (!g) __Fail(3, 101); u32 *p = (u32 *)::GlobalLock(g); *p = n; ::GlobalUnlock(g); return (THdl)g; }
THdl UMemory::NewHandle(const void *d, u32 n, u32 f) { THdl h = NewHandle(n, f); if (d) { std::memcpy(Lock(h), d, n); Unlock(h); } return h; }
THdl UMemory::NewHandleClear(u32 n, u32 f) { THdl h = NewHandle(n, f); std::memset(Lock(h), 0, n); Unlock(h); return h; }
void UMemory::Dispose(THdl h) { if (h) ::GlobalFree(H(h)); }
void UMemory::SetSize(THdl h, u32 n) { if (!h) __Fail(1, 2); if (!::GlobalReAlloc(H(h), n + 4, GMEM_MOVEABLE)) __Fail(3, 101); u32 *p = (u32 *)::GlobalLock(H(h)); *p = n; ::GlobalUnlock(H(h)); }
u32 UMemory::GetSize(THdl h) { if (!h) __Fail(1, 2); u32 *p = (u32 *)::GlobalLock(H(h)); if (!p) return 0; u32 n = *p; ::GlobalUnlock(H(h)); return n; }
void UMemory::Reallocate(THdl h, u32 n) { SetSize(h, n); }
void UMemory::ReallocateClear(THdl h, u32 n) { SetSize(h, n); std::memset(Lock(h), 0, n); Unlock(h); }
void *UMemory::Lock(THdl h) { if (!h) __Fail(1, 2); u8 *p = (u8 *)::GlobalLock(H(h)); if (!p) __Fail(3, 101); return p + 4; }
void UMemory::Unlock(THdl h) { if (h) ::GlobalUnlock(H(h)); }
void UMemory::Set(THdl h, const void *d, u32 n) { SetSize(h, n); std::memcpy(Lock(h), d, n); Unlock(h); }
void UMemory::Append(THdl h, const void *d, u32 n) { u32 s = GetSize(h); SetSize(h, s + n); std::memcpy((u8 *)Lock(h) + s, d, n); Unlock(h); }
u32 UMemory::Read(THdl h, u32 o, void *d, u32 n) { if (!h) return 0; u32 s = GetSize(h); if (o >= s) return 0; if (n > s - o) n = s - o; std::memcpy(d, (u8 *)Lock(h) + o, n); Unlock(h); return n; }
void UMemory::Fill(void *d, u32 n, u8 b) { std::memset(d, b, n); }
void UMemory::Clear(void *d, u32 n) { std::memset(d, 0, n); }
u32 UMemory::Copy(void *d, const void *s, u32 n) { std::memmove(d, s, n); return n; }
bool UMemory::Equal(const void *a, const void *b, u32 n) { return std::memcmp(a, b, n) == 0; }
s32 UMemory::Compare(const void *a, const void *b, u32 n) { int r = std::memcmp(a, b, n); return r < 0 ? -1 : r > 0; }
void *UMemory::SearchByte(u8 b, const void *d, u32 n) { return (void *)std::memchr(d, b, n); }
void *UMemory::SearchByteBackwards(u8 b, const void *d, u32 n) { const u8 *p = (const u8 *)d; while (n--) if (p[n] == b) return (void *)(p + n); return nullptr; }
// TEMP seed, to be dropped on merge: the memory helper implements HexToData.
static int TempHexValue(u8 c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1; }
u32 UMemory::HexToData(const void *t, u32 n, void *d, u32 m) { const u8 *p = (const u8 *)t; u8 *o = (u8 *)d; u32 i = 0, w = 0; while (i < n && w < m) { int h = TempHexValue(p[i++]); if (h < 0) continue; if (i == n) { o[w++] = (u8)h; break; } int l = TempHexValue(p[i++]); o[w++] = (u8)(l < 0 ? h : h * 16 + l); } return w; }
