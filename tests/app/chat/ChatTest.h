#pragma once
// What the chat, message and user tests share: wire bytes written out by hand, field lists made from them, hits.
#include "../AppTest.h"
#include "CTestPeer.h"
#include <string>
#include <vector>

// A 300 record as the server writes it: u16 id, i16 icon, u16 flags, u16 name size, the name.
TBytes UserRecordBytes(u16 inID, s16 inIcon, u16 inFlags, const std::string &inName, s32 inSizeField = -1);
// A field list in wire form from its fields: u16 count, then u16 id, u16 size and the bytes of each.
TBytes FieldListBytes(const std::vector<std::pair<u16, TBytes>> &inFields);
// A list the caller disposes, over those bytes.
TFieldData NewFieldList(const TBytes &inWire);
TBytes Bytes(const std::string &inText);
std::string ItemName(const struct SMyUserListItem *inItem);
// Delivers a hit to the application as its window would.
void SendHit(CWindow *inWindow, u32 inID, u32 inType, u32 inParam = 0, const TBytes &inData = {});
SMyUserAccess AccessOf(std::initializer_list<u32> inBits);
