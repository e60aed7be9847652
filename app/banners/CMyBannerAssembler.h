#pragma once
// The server banner's bytes as they come over the transfer connection, in pieces of any size: kept in a block of
// its own of exactly the announced size (checked against the cap before anything is allocated), bytes past that
// size dropped, and handed over only once whole.
#include "Base.h"

enum : u32 { kMaxBannerBytes = 8u << 20 };

class CMyBannerAssembler {
public:
	CMyBannerAssembler() = default;
	~CMyBannerAssembler();
	CMyBannerAssembler(const CMyBannerAssembler &) = delete;
	CMyBannerAssembler &operator=(const CMyBannerAssembler &) = delete;

	static bool Fits(u32 inTotal) { return inTotal <= kMaxBannerBytes; }
	// Drops what was kept and expects inTotal bytes; past kMaxBannerBytes raises (3, 101) and allocates nothing.
	void Start(u32 inTotal);
	// Keeps what is still owed of the piece; answers how many of its bytes were kept.
	u32 Add(const void *inData, u32 inSize);
	u32 GetOwed() const { return mTotal - mReceived; }
	bool IsComplete() const { return mStarted && mReceived == mTotal; }
	// The whole image (the caller disposes it), or null while incomplete or for 0 bytes. The assembler is empty
	// afterwards.
	THdl Release();

	u32 mTotal = 0;
	u32 mReceived = 0;

private:
	void Clear();
	THdl mImage = nullptr;
	bool mStarted = false;
};
