/*
 * Windows back end for sound outputs: each output opens its own waveOut device, and every device
 * posts its completions to one hidden window. WaveWindowProc passes each finished buffer to
 * BufferDone. BufferDone finds the live output by the serial kept in the header's dwUser,
 * unprepares and frees the header, then sends the finished message to that output's proc. Live
 * outputs form the gOutputs list; DisposeOutput unlinks first, so notices that arrive later find
 * no output.
 */
#include "USound.h"
#include "UApplication.h"
#include "UError.h"
#include "UMemory.h"
#include "Win.h"
#include "UHiddenWindow_W.h"
#include <mmsystem.h>

struct TSoundOutputObj {
	TSoundOutputObj *next;
	HWAVEOUT device;
	TMessageProc proc;
	void *context;
	u8 scratch[kSoundOutputScratchSize];
	u32 serial;	// marks its buffers: device handles are reused as soon as one closes
};

namespace {

const char kWaveClass[] = "USound-waveout";

TSoundOutputObj *gOutputs = nullptr;
u32 gLastSerial = 0;
HWND gWaveWindow = nullptr;

TSoundOutputObj *FindOutput(DWORD_PTR inSerial)
{
	TSoundOutputObj *output = gOutputs;
	while (output && output->serial != inSerial) output = output->next;
	return output;
}

// Walking links rather than nodes removes the head without a special case; a block not in the list
// is left alone.
void Unlink(TSoundOutput inOutput)
{
	for (TSoundOutputObj **link = &gOutputs; *link; link = &(*link)->next)
		if (*link == inOutput) {
			*link = inOutput->next;
			return;
		}
}

// A buffer of a disposed output only gives its header record back.
void BufferDone(WAVEHDR *inHeader)
{
	// Copied before the header is freed, since the message carries these values.
	SSoundDoneMsgData done = {inHeader->lpData, (u32)inHeader->dwBufferLength};
	TSoundOutputObj *output = FindOutput(inHeader->dwUser);
	if (output) ::waveOutUnprepareHeader(output->device, inHeader, sizeof(WAVEHDR));
	UMemory::Dispose((TPtr)inHeader);
	if (output && output->proc)
		UApplication::SendMessage(msg_SoundFinished, &done, sizeof(done), 0, output->proc, output->context, output);
}

LRESULT CALLBACK WaveWindowProc(HWND inWindow, UINT inMsg, WPARAM inW, LPARAM inL)
{
	if (inMsg == MM_WOM_DONE) {
		BufferDone((WAVEHDR *)inL);
		return 0;
	}
	return ::DefWindowProcA(inWindow, inMsg, inW, inL);
}

void MakeWaveWindow()
{
	if (gWaveWindow) return;
	gWaveWindow = _NewHiddenWindow(kWaveClass, WaveWindowProc);
}

}

// Without a wave output device no sound can ever play: the caller learns it once, at the start.
void USound::Init()
{
	if (!::waveOutGetNumDevs()) _FailWaveError(MMSYSERR_NODRIVER, __FILE__, __LINE__);
}

void USound::Beep()
{
	::MessageBeep(MB_OK);
}

TSoundOutput USound::NewOutput(u32 inChannels, u32 inSampleRate, u32 inBytesPerSample, u32, u32,
	TMessageProc inProc, void *inContext, u32)
{
	if (!inChannels || !inSampleRate || !inBytesPerSample) __Fail(errorType_General, 2);
	u64 blockAlign = (u64)inChannels * inBytesPerSample;
	// nBlockAlign is a WORD and nAvgBytesPerSec a DWORD; for example, 2 channels of 2 bytes at
	// 44100 give 4 and 176400.
	if (blockAlign > 0xFFFF || blockAlign * inSampleRate > 0xFFFFFFFF) __Fail(errorType_General, 4);
	MakeWaveWindow();
	WAVEFORMATEX format = {};
	format.wFormatTag = WAVE_FORMAT_PCM;
	format.nChannels = (WORD)inChannels;
	format.nSamplesPerSec = inSampleRate;
	format.nAvgBytesPerSec = (DWORD)(blockAlign * inSampleRate);
	format.nBlockAlign = (WORD)blockAlign;
	format.wBitsPerSample = (WORD)(inBytesPerSample * 8);
	// Zero-filled, so next and serial stay 0 until they are set below.
	TSoundOutput output = (TSoundOutput)UMemory::NewClear(sizeof(TSoundOutputObj));
	MMRESULT result = ::waveOutOpen(&output->device, WAVE_MAPPER, &format, (DWORD_PTR)gWaveWindow, 0,
		CALLBACK_WINDOW);
	if (result != MMSYSERR_NOERROR) {
		UMemory::Dispose((TPtr)output);
		_FailWaveError((s32)result, __FILE__, __LINE__);
	}
	// Skips 0 and any serial still held after the counter wraps, so dwUser never names two live
	// outputs.
	do gLastSerial++;
	while (gLastSerial == 0 || FindOutput(gLastSerial));
	output->serial = gLastSerial;
	output->proc = inProc;
	output->context = inContext;
	output->next = gOutputs;
	gOutputs = output;
	return output;
}

void USound::EnqueueOutput(TSoundOutput inOutput, const void *inSamples, u32 inSize)
{
	Require(inOutput);
	Require(inSamples);
	if (!inSize) __Fail(errorType_General, 2);
	// One header per buffer; BufferDone frees it when the device is done.
	WAVEHDR *header = (WAVEHDR *)UMemory::NewClear(sizeof(WAVEHDR));
	header->lpData = (LPSTR)inSamples;
	header->dwBufferLength = inSize;
	header->dwUser = inOutput->serial;
	MMRESULT result = ::waveOutPrepareHeader(inOutput->device, header, sizeof(WAVEHDR));
	if (result == MMSYSERR_NOERROR) {
		// If the write fails, the prepared header is unprepared before it is freed below.
		result = ::waveOutWrite(inOutput->device, header, sizeof(WAVEHDR));
		if (result == MMSYSERR_NOERROR) return;
		::waveOutUnprepareHeader(inOutput->device, header, sizeof(WAVEHDR));
	}
	UMemory::Dispose((TPtr)header);
	_FailWaveError((s32)result, __FILE__, __LINE__);
}

void *USound::GetOutputScratch(TSoundOutput inOutput)
{
	Require(inOutput);
	return inOutput->scratch;
}

void USound::DisposeOutput(TSoundOutput inOutput)
{
	if (!inOutput) return;
	Unlink(inOutput);
	// Reset hands the unfinished buffers back; their notices find no output and send nothing.
	::waveOutReset(inOutput->device);
	::waveOutClose(inOutput->device);
	// Called before the block is freed, with the proc, context and object that BufferDone sends
	// messages with.
	if (inOutput->proc) UApplication::FlushMessages(inOutput->proc, inOutput->context, inOutput);
	UMemory::Dispose((TPtr)inOutput);
}
