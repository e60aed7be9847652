#pragma once
// What the network benchmarks share: the markers that bench/trace.sh counts Wine server calls between, and the
// performance counter's stamps. Include after <winsock2.h> where a benchmark uses it.
#include "BenchSupport.h"
#include "Win.h"
#include <cstdio>
#include <cstring>

inline bool BenchTracing(int inArgc, char **inArgv)
{
	return inArgc > 1 && std::strcmp(inArgv[1], "--trace") == 0;
}

// An atom added is one server request that carries its name into the server's trace.
inline void BenchMark(const char *inWhich, const char *inStep, unsigned inCount)
{
	char name[200];
	if (inCount) std::snprintf(name, sizeof(name), "corvane-trace %s %s %u", inWhich, inStep, inCount);
	else std::snprintf(name, sizeof(name), "corvane-trace %s %s", inWhich, inStep);
	::GlobalAddAtomA(name);
}

// Marks a step repeated inCount times from here to the end of the scope.
class StBenchStep {
public:
	StBenchStep(const char *inStep, unsigned inCount) : mStep(inStep) { BenchMark("begin", inStep, inCount); }
	~StBenchStep() { BenchMark("end", mStep, 0); }

private:
	const char *mStep;
};

inline LARGE_INTEGER BenchNow()
{
	LARGE_INTEGER t;
	::QueryPerformanceCounter(&t);
	return t;
}

inline double BenchSeconds(LARGE_INTEGER inFrom, LARGE_INTEGER inTo)
{
	LARGE_INTEGER frequency;
	::QueryPerformanceFrequency(&frequency);
	return (double)(inTo.QuadPart - inFrom.QuadPart) / (double)frequency.QuadPart;
}
