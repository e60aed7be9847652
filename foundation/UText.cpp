#include "UText.h"
#include <cctype>
#include <cstdio>
s32 UText::CompareInsensitive(const void *a, const void *b, u32 n, u32)
{
	const u8 *x = (const u8 *)a, *y = (const u8 *)b;
	for (u32 i = 0; i < n; i++) { int p = std::tolower(x[i]), q = std::tolower(y[i]); if (p != q) return p < q ? -1 : 1; }
	return 0;
}
u32 UText::Format(void *out, u32 max, const char *fmt, ...)
{
	char buf[1024]; va_list ap; va_start(ap, fmt); int n = std::vsnprintf(buf, sizeof buf, fmt, ap); va_end(ap);
	if (n < 0) n = 0; if ((u32)n > max) n = max; for (int i = 0; i < n; i++) ((char *)out)[i] = buf[i]; return n;
}
