/*
 * Decodes a message box item. Six big-endian 16-bit fields fill the first 12 bytes, then five
 * length-prefixed strings follow in order. Each string is returned as a pointer into the caller's
 * bytes.
 */
#include "UMsgBoxItem.h"
#include "UByteOrder.h"
#include "UError.h"
#include <initializer_list>

namespace {

enum { kFixedSize = 12 };

// Each string counts only when its length byte and its text end within the item; the rest follow it out.
const u8 *TakeString(const u8 *inData, u32 inSize, u32 &ioOffset, bool &ioIntact)
{
	// Example: with 20 bytes and offset 12, a length byte of 8 makes 8 >= 8 true, because the
	// string needs 9 bytes. That string and every later one become null.
	if (!ioIntact || ioOffset >= inSize || inData[ioOffset] >= inSize - ioOffset) {
		ioIntact = false;
		return nullptr;
	}
	const u8 *s = inData + ioOffset;
	ioOffset += 1 + s[0];
	return s;
}

}

void _DecodeMsgBox(const void *inData, u32 inSize, SMsgBox &outBox)
{
	if (!inData || inSize < kFixedSize) __Fail(errorType_General, 9);
	const u8 *p = static_cast<const u8 *>(inData);
	outBox.icon = (s16)ReadBE16(p);
	outBox.picture = (s16)ReadBE16(p + 2);
	outBox.sound = (s16)ReadBE16(p + 4);
	outBox.textStyle = (s16)ReadBE16(p + 6);
	outBox.btnTextStyle = (s16)ReadBE16(p + 8);
	outBox.script = (s16)ReadBE16(p + 10);
	u32 offset = kFixedSize;
	bool intact = true;
	for (const u8 **s : {&outBox.title, &outBox.message, &outBox.button1, &outBox.button2, &outBox.button3})
		*s = TakeString(p, inSize, offset, intact);
}
