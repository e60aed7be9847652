#pragma once
// What the fuzz targets drive and check of the native stand-ins for the platform: files in memory, the stream
// transport, timers and the clock, and counts of what is alive.
#include "Base.h"
#include <vector>

class CFuzzInput;

namespace FuzzPlatform {

// Everything a target must give back before its input ends; a pointer block left over is the leak checker's.
struct SCounts {
	u32 handles;
	u32 timers;		// timer objects
	u32 systemTimers;	// running system timers
	u32 transports;
	u32 openFiles;
	u32 soundOutputs;
	u32 queuedMessages;
};
SCounts Counts();
// Aborts, naming what differs, when an input left something behind.
void CheckNothingLeft(const SCounts &inBefore);
// Runs one input through the target's exercise and checks that it left nothing behind; libFuzzer's answer.
int RunChecked(const u8 *inData, size_t inSize, void (*inExercise)(CFuzzInput &ioInput));

// Pointer blocks larger than this fail as an exhausted memory would: for a target whose decoders allocate what
// an input announces, so a run is not spent zeroing a large block. Until a target sets it, the pool's own cap.
void SetLargestBlock(size_t inSize);

// Files in memory under Windows paths ("C:\..."), names compared without case. Folders are implied by files and
// may be added empty.
void AddFile(const char *inPath, const void *inData, u32 inSize);
void AddFolder(const char *inPath);
bool GetFile(const char *inPath, std::vector<u8> &outData);
void RemoveAllFiles();
// Where the fixed roots lead.
extern const char *const kProgramFolderPath;	// "C:\Corvane"
extern const char *const kTempFolderPath;		// "C:\Temp\"

// The credential store of tracker passwords, emptied so that one input's passwords do not reach the next.
void ForgetPasswords();

// Timers fire when the target says: every running one once, in the order started.
void FireTimers();
u32 GetMilliseconds();
void AdvanceClock(u32 inMillisecs);

// The stream transport: connects when told, and lets bytes arrive as a socket would, posting the data-arrived
// message for each arrival the way the real one does.
TRegularTransport GetLastTransport();
void Establish(TRegularTransport inTransport);
void Deliver(TRegularTransport inTransport, const void *inData, u32 inSize);
void CloseByPeer(TRegularTransport inTransport);
const std::vector<u8> &GetSent(TRegularTransport inTransport);
u32 GetUnread(TRegularTransport inTransport);

}

// A fuzz input read from the front: small choices, then the rest.
class CFuzzInput {
public:
	CFuzzInput(const u8 *inData, size_t inSize) : mData(inData), mSize(inSize) {}
	bool IsEmpty() const { return mOffset >= mSize; }
	u32 GetLeft() const { return u32(mSize - mOffset); }
	u8 TakeByte() { return IsEmpty() ? 0 : mData[mOffset++]; }
	u16 TakeWord() { u16 high = TakeByte(); return u16(high << 8 | TakeByte()); }
	u32 TakeLong() { u32 high = TakeWord(); return high << 16 | TakeWord(); }
	// A chunk length of 1 to inMax (all that is left when less), from one byte.
	u32 TakeChunkSize(u32 inMax);
	const u8 *Take(u32 inSize, u32 &outSize);
	const u8 *TakeRest(u32 &outSize) { return Take(GetLeft(), outSize); }
private:
	const u8 *mData;
	size_t mSize;
	size_t mOffset = 0;
};
