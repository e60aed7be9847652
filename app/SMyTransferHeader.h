#pragma once
// The 16 bytes that open every transfer connection: "CRXF", the reply's reference number, the data size (an
// upload's flattened size, else 0), the transfer type and 2 reserved bytes, all big-endian.
#include "Base.h"

enum : u16 {
	kTransferType_File = 0,	// download, upload and preview of a file
	kTransferType_Folder = 1,	// folder download and upload
	kTransferType_Banner = 2	// the server's banner
};

enum : u32 {
	kTransferMagic = 0x43525846,	// 'CRXF'
	kTransferHeaderSize = 16
};

struct SMyTransferHeader {
	u32 refNum;
	u32 dataSize;
	u16 type;
};

void WriteTransferHeader(const SMyTransferHeader &inHeader, u8 *outBytes);	// 16 bytes
// The header and what must follow it at once (a folder download's first action), in one send.
void SendTransferHeader(TTransport inTransport, const SMyTransferHeader &inHeader, const void *inExtra = nullptr,
	u32 inExtraSize = 0);
