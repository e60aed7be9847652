/*
 * Reads and writes single bits of a user's 8-byte privilege set, and serves the fixed table of
 * headings and check boxes that the account editor lists. HasAccess and SetAccess both find a
 * bit's byte and mask through MaskOf, so they always agree on its position, and both ignore bits
 * from kUserAccessBits up. SetAll, ClearAll and SetFromData work on whole bytes. GetItem indexes
 * kAccessItems, whose order is the editor's order.
 */
#include "CorvaneAccess.h"
#include "UError.h"
#include "UMemory.h"

namespace {

// Each text starts with its length byte: "\x17" is the 23 characters of "File System Maintenance".
#define H(text) {kAccessItem_Heading, 0, (const u8 *)text}
#define C(bit, text) {kAccessItem_CheckBox, bit, (const u8 *)text}

// The entries follow display order, not bit order: bit 2 comes before bit 1. A heading's accessID
// of 0 is also the delete-files bit, so type must be checked before accessID is read as a bit.
const SMyAccessItem kAccessItems[] = {
	H("\x17" "File System Maintenance"),
	C(2, "\x12" "Can Download Files"),
	C(1, "\x10" "Can Upload Files"),
	C(25, "\x13" "Can Upload Anywhere"),
	C(0, "\x10" "Can Delete Files"),
	C(3, "\x10" "Can Rename Files"),
	C(4, "\x0E" "Can Move Files"),
	C(28, "\x11" "Can Comment Files"),
	C(5, "\x12" "Can Create Folders"),
	C(6, "\x12" "Can Delete Folders"),
	C(7, "\x12" "Can Rename Folders"),
	C(8, "\x10" "Can Move Folders"),
	C(29, "\x13" "Can Comment Folders"),
	C(30, "\x13" "Can View Drop Boxes"),
	C(31, "\x10" "Can Make Aliases"),
	H("\x10" "User Maintenance"),
	C(14, "\x10" "Can Create Users"),
	C(15, "\x10" "Can Delete Users"),
	C(16, "\x0E" "Can Read Users"),
	C(17, "\x10" "Can Modify Users"),
	C(24, "\x11" "Can Get User Info"),
	C(22, "\x14" "Can Disconnect Users"),
	C(23, "\x16" "Cannot be Disconnected"),
	H("\x09" "Broadcast"),
	C(32, "\x0D" "Can Broadcast"),
	H("\x04" "News"),
	C(20, "\x11" "Can Read Articles"),
	C(21, "\x11" "Can Post Articles"),
	C(33, "\x13" "Can Delete Articles"),
	C(34, "\x15" "Can Create Categories"),
	C(35, "\x15" "Can Delete Categories"),
	C(36, "\x17" "Can Create News Bundles"),
	C(37, "\x17" "Can Delete News Bundles"),
	H("\x04" "Chat"),
	C(9, "\x0D" "Can Read Chat"),
	C(10, "\x0D" "Can Send Chat"),
	H("\x0D" "Miscellaneous"),
	C(26, "\x10" "Can Use Any Name"),
	C(27, "\x14" "Don't Show Agreement"),
};

#undef H
#undef C

// Bits are numbered from the most significant bit of each byte: bit 10 is in byte 1 under 0x80 >>
// 2 = 0x20.
u8 MaskOf(u32 inBit) { return (u8)(0x80 >> (inBit % 8)); }

}

bool CMyAccess::HasAccess(const SMyUserAccess &inAccess, u32 inBit)
{
	// The range test comes first, so bit 64 never reads data[8].
	return inBit < kUserAccessBits && (inAccess.data[inBit / 8] & MaskOf(inBit)) != 0;
}

void CMyAccess::SetAccess(SMyUserAccess &ioAccess, u32 inBit, bool inOn)
{
	if (inBit >= kUserAccessBits) return;
	// Clearing ANDs with the complement: for bit 10, ~0x20 = 0xDF keeps the other seven bits of
	// byte 1.
	if (inOn) ioAccess.data[inBit / 8] |= MaskOf(inBit);
	else ioAccess.data[inBit / 8] &= (u8)~MaskOf(inBit);
}

void CMyAccess::SetAll(SMyUserAccess &outAccess)
{
	UMemory::Fill(outAccess.data, kUserAccessSize, 0xFF);
}

void CMyAccess::ClearAll(SMyUserAccess &outAccess)
{
	UMemory::Clear(outAccess.data, kUserAccessSize);
}

void CMyAccess::SetFromData(SMyUserAccess &ioAccess, const void *inData, u32 inSize)
{
	if (!inData) return;
	// A short source replaces only its leading bytes: 3 bytes overwrite data[0..2] and leave
	// data[3..7] as they were. A longer source is cut to 8 bytes, and a size of 0 copies nothing.
	UMemory::Copy(ioAccess.data, inData, inSize < kUserAccessSize ? inSize : kUserAccessSize);
}

u32 CMyAccess::GetItemCount()
{
	return sizeof(kAccessItems) / sizeof(kAccessItems[0]);
}

const SMyAccessItem &CMyAccess::GetItem(u32 inIndex)
{
	// An index equal to the count also raises, so nothing is read past the table.
	if (inIndex >= GetItemCount()) __Fail(errorType_General, 2);
	return kAccessItems[inIndex];
}
