#pragma once
// Sound: the system beep, 'SOUN' items played through the wave output, and one switch that mutes all playing.
#include "Base.h"

// 'SOUN' items: a 32-byte big-endian header, then PCM samples as the wave output takes them.
enum {
	kSoundRezType = 0x534F554E,	// 'SOUN'
	kSoundMagic = 0x4B4C534E,	// "KLSN"
	kSoundHeaderSize = 32,
	kSoundOutputScratchSize = 32
};

// Message 35's data: the samples the device has finished with.
struct SSoundDoneMsgData {
	const void *samples;
	u32 size;
};

class USound {
public:
	static void Init();
	static void Beep();
	static void SetCanPlay(bool inCanPlay);
	static bool IsCanPlay();
	static void Play(TRez inRez, s32 inID, u32 inUnused = 0);	// returns at once; the sound plays on

	// Each output has its own device; what NewOutput returns, the caller Disposes.
	static TSoundOutput NewOutput(u32 inChannels, u32 inSampleRate, u32 inBytesPerSample, u32 inUnusedA,
		u32 inUnusedB, TMessageProc inProc, void *inContext, u32 inUnusedC = 0);
	// The samples must stay in place until message 35 for them arrives.
	static void EnqueueOutput(TSoundOutput inOutput, const void *inSamples, u32 inSize);
	static void *GetOutputScratch(TSoundOutput inOutput);
	static void DisposeOutput(TSoundOutput inOutput);	// unfinished buffers send no message 35
};

extern u8 _gDisableSound;

// Wave-output result codes overlap the Windows error codes, so they have a table of their own.
void _WaveToGenError(s32 inCode, s16 &outType, s16 &outID);
[[noreturn]] void _FailWaveError(s32 inCode, const char *inFile, u32 inLine);
