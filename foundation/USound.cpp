/*
 * Plays 'SOUN' items through the wave output, holds the mute switch and maps wave-output result
 * codes to error types and IDs. Play locks the item, checks its header, opens an output whose
 * scratch area holds the resource and ID, and queues the samples straight from the item. On the
 * finish message, PlayProc unlocks and releases the item and disposes the output. Failures before
 * the samples are queued are undone in Play.
 */
#include "USound.h"
#include "UApplication.h"
#include "UByteOrder.h"
#include "UError.h"
#include "UMemory.h"
#include "URez.h"
#include <cstring>

// Nonzero mutes Play; SetCanPlay stores the inverse of its argument here.
u8 _gDisableSound = 0;

namespace {

// Play treats a general error with this ID as silence, not failure; the table maps device-level
// codes to it.
const s16 kNoSoundDevice = 15;

struct SWaveErrorRow {
	s32 code;
	s16 type;
	s16 id;
};

// Sorted by code. A missing device must not read as a missing file.
const SWaveErrorRow kWaveErrors[] = {
	{2, errorType_General, kNoSoundDevice},	// bad device id: none there
	{3, errorType_General, kNoSoundDevice},	// driver not enabled
	{4, errorType_General, 3},				// device in use
	{6, errorType_General, kNoSoundDevice},	// no driver
	{7, errorType_Memory, 101},
	{8, errorType_General, 4},				// not supported
	{32, errorType_General, 4},				// format the device cannot play
	{33, errorType_General, 3}				// still playing
};

struct SSoundFormat {
	u32 channels;
	u32 bytesPerSample;
	u32 sampleRate;
	u32 dataSize;
};

// What Play keeps in the output's scratch area.
struct SPlaying {
	TRez rez;
	s32 id;
};

// Header fields are big-endian: magic at 0, the value 1 at 4, channels at 6, bytes per sample at
// 7, rate at 8, a count at 12, zero at 24 and data size at 28. Play has already checked that the
// 32 header bytes are there.
SSoundFormat CheckHeader(const u8 *inItem, u32 inItemSize)
{
	if (ReadBE32(inItem) != kSoundMagic) __Fail(errorType_General, 8);
	if (ReadBE16(inItem + 4) != 1) __Fail(errorType_General, 7);
	if (ReadBE32(inItem + 24) != 0) __Fail(errorType_General, 8);
	SSoundFormat format = {inItem[6], inItem[7], ReadBE32(inItem + 8), ReadBE32(inItem + 28)};
	// The 64-bit sum stops a data size near 4 GB from wrapping past the item size.
	if ((u64)format.dataSize + kSoundHeaderSize > inItemSize) __Fail(errorType_General, 9);
	// Example: 2 channels of 2 bytes and a count of 1000 need at least 4000 data bytes.
	if ((u64)format.channels * format.bytesPerSample * ReadBE32(inItem + 12) > format.dataSize)
		__Fail(errorType_General, 9);
	return format;
}

// inContext is the item Play locked; the scratch is copied out before DisposeOutput frees it.
void PlayProc(void *inContext, void *inObject, u32 inMsg, const void *, u32)
{
	if (inMsg != msg_SoundFinished) return;
	TSoundOutput output = (TSoundOutput)inObject;
	SPlaying playing;
	std::memcpy(&playing, USound::GetOutputScratch(output), sizeof(playing));
	UMemory::Unlock((THdl)inContext);
	URez::ReleaseItem(playing.rez, kSoundRezType, playing.id);
	USound::DisposeOutput(output);
}

}

void USound::SetCanPlay(bool inCanPlay)
{
	_gDisableSound = !inCanPlay;
}

bool USound::IsCanPlay()
{
	return !_gDisableSound;
}

void USound::Play(TRez inRez, s32 inID, u32)
{
	if (_gDisableSound || inID == 0) return;
	TRez rez = inRez ? inRez : URez::SearchChain(kSoundRezType, inID);
	if (!rez) return;
	THdl item = URez::LoadItem(rez, kSoundRezType, inID, true);
	if (!item) return;
	u32 itemSize = UMemory::GetSize(item);
	if (itemSize < kSoundHeaderSize) {
		UDebug::DebugBreak("USound::Play - corrupt sound handle");
		URez::ReleaseItem(rez, kSoundRezType, inID);
		return;
	}
	const u8 *data = (const u8 *)UMemory::Lock(item);
	TSoundOutput output = nullptr;
	// DisposeOutput returns at once on null, so undo also serves when NewOutput throws.
	auto undo = [&] {
		DisposeOutput(output);
		UMemory::Unlock(item);
		URez::ReleaseItem(rez, kSoundRezType, inID);
	};
	try {
		SSoundFormat format = CheckHeader(data, itemSize);
		output = NewOutput(format.channels, format.sampleRate, format.bytesPerSample, 0, 0, PlayProc, item);
		SPlaying playing = {rez, inID};
		std::memcpy(GetOutputScratch(output), &playing, sizeof(playing));
		EnqueueOutput(output, data + kSoundHeaderSize, format.dataSize);
	} catch (const SError &err) {
		undo();
		// A machine without sound plays nothing, as when muted.
		if (err.type == errorType_General && err.id == kNoSoundDevice) return;
		throw;
	} catch (...) {
		undo();
		throw;
	}
}

// Codes not in the table become general error 1.
void _WaveToGenError(s32 inCode, s16 &outType, s16 &outID)
{
	for (const SWaveErrorRow &row : kWaveErrors)
		if (row.code == inCode) {
			outType = row.type;
			outID = row.id;
			return;
		}
	outType = errorType_General;
	outID = 1;
}

void _FailWaveError(s32 inCode, const char *inFile, u32 inLine)
{
	_FailTranslated(_WaveToGenError, inCode, inFile, inLine);
}
