// Crashes on purpose: the run must record a failure for it and go on.
#include <cstdio>

int main()
{
	std::puts("crash_probe: writing through a null pointer");
	std::fflush(stdout);
	volatile int *p = nullptr;
	*p = 1;
	return 0;
}
