#pragma once
// The modal dialog that asks for a private chat's new subject.
#include "CMyDialogWin.h"

class CTextView;

enum : u32 { kSubjectHit_Set = 1, kSubjectHit_Cancel = 2, kChatSubjectMax = 255 };

class CMyChatSubjectWin : public CMyDialogWin {
public:
	CMyChatSubjectWin(const void *inSubject, u32 inSize);	// hidden and centred, the subject selected
	u32 GetText(u8 *outText) const;	// at most kChatSubjectMax bytes, no length byte

	// Runs a new dialog until Set (true, the text into outText[kChatSubjectMax]) or Cancel, Escape, quit or the
	// window's end (false).
	static bool Run(const void *inSubject, u32 inSize, u8 *outText, u32 &outSize);

	CTextView *mTextView;
};
