#pragma once
// The user record of field 300 and the client's own user information.
#include "Base.h"

struct SMyOptions;

enum : u32 {
	kUserRecordHeaderSize = 8,
	kUserRecordBufferSize = 264,	// what a 300 field is read into
	kUserNameMax = 63	// bytes kept of a listed name
};

// Flags at offset 4 of the record (field 112 of single-user transactions).
enum : u16 {
	kUserFlag_Gray = 0x01,
	kUserFlag_Red = 0x02,	// with kUserFlag_Gray: pale red
	kUserFlag_RefusesMsg = 0x04,
	kUserFlag_RefusesChat = 0x08
};

// Big-endian: u16 id, i16 icon, u16 flags, u16 name size, the name.
struct SMyUserRecord {
	u16 id;
	s16 iconID;	// 0 in the record reads as kDefaultUserIconID
	u16 flags;
	u8 name[kUserNameMax + 1];	// length-prefixed
};

class CMyUsers {
public:
	// False when the field is shorter than the record's header. The name is bounded by the field and by 63.
	static bool DecodeUserRecord(const void *inData, u32 inSize, SMyUserRecord &outRecord);
	static bool ReadUserRecord(TFieldData inList, u32 inIndex, SMyUserRecord &outRecord);	// field by index

	// The list the client sends about itself: emptied, then 102 name, 104 icon, 113 options, 215 the text.
	static void SetClientUserInfo(TFieldData ioList, const u8 *inUserName, u16 inIconID, const SMyOptions &inOptions);
	static u16 GetClientOptions(const SMyOptions &inOptions);	// field 113: 1 refuse msg, 2 refuse chat, 4 auto
};
