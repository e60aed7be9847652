#pragma once
// The hidden command box: a code and a value, run by "Execute".
#include "CMyDialogWin.h"

class CTextView;

enum : u32 { kSecretHit_Execute = 1, kSecretTextMax = 31 };

class CMySecretWin : public CMyDialogWin {
public:
	CMySecretWin();	// hidden and centred, the code box with the focus
	void GetInfo(u8 *outCode, u8 *outValue) const;	// each length-prefixed, at most 31 bytes

	struct {
		CTextView *codeText, *valText;
	} mViews;
};
