// The transaction receive pump after an accepted handshake: server bytes in chunks, with claims, reads, replies,
// disposals and time-outs between them.
#include "FuzzPlatform.h"
#include "UApplication.h"
#include "UError.h"
#include "UFieldData.h"
#include "UMemory.h"
#include "UTransact.h"
#include "UTransport.h"
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The protocol tag and sub-version given to SetVersion in Connect; the handshake that Connect
// checks must carry the same tag's letters and kSubVersion.
const u32 kProtocolCRVN = 0x4352564E;
const u16 kSubVersion = 2;
// Claim adds no session once the list holds this many, which bounds how many sessions one input
// can keep open.
const u32 kMaxSessions = 32;
const u32 kMaxFieldsRead = 16;
// Indexed by the low four bits of a script byte; the last entry is the largest u32, so that chunk
// is limited only by what Take hands back.
const u32 kChunkSizes[16] = {1, 2, 3, 5, 8, 13, 19, 20, 21, 22, 40, 64, 100, 256, 1000, 0xFFFFFFFF};

// Bits of the first input byte: bit 0 disposes the connection before its sessions at the end, and
// bit 1 lets OwnerProc claim requests.
enum {
	choice_DisposeConnectionFirst = 1,
	choice_OwnerClaims = 2
};

// isReceive marks sessions got from NewReceiveSession, not from SendRequests; dataTaken records
// one successful ReceiveSessionData, because Read's size check only covers that first handover.
struct SSession {
	TTransactSession ref;
	bool isReceive;
	bool dataTaken;
};

// Connect passes this as the message handler's context, so OwnerProc reads the same ownerClaims
// flag and connection that the script uses.
struct SState {
	TTransact connection = nullptr;
	TRegularTransport transport = nullptr;
	std::vector<SSession> sessions;
	bool ownerClaims = false;
};

// Only SError is swallowed; std::abort and any other exception still end the run.
template <class TCall>
void Try(TCall inCall)
{
	try {
		inCall();
	} catch (const SError &) {
	}
}

// The application's way: after every transport message, claim every complete request and handle it at once.
void OwnerProc(void *inContext, void *, u32 inMsg, const void *, u32)
{
	SState *s = (SState *)inContext;
	// Claims happen only on data arrivals, and only when the input chose it; otherwise requests
	// wait for the script's claim actions.
	if (!s->ownerClaims || inMsg != msg_DataArrived) return;
	Try([&] {
		// The loop ends once NewReceiveSession returns null; type 0 accepts any type, since Claim
		// checks the type only when it is non-zero.
		while (TTransactSession r = UTransact::NewReceiveSession(s->connection, 0, transactMode_Complete)) {
			if (UTransact::GetSessionReceiveTransferedSize(r) < UTransact::GetSessionReceiveSize(r)) std::abort();
			UTransact::DisposeSession(r);
		}
	});
}

// The connect status must go 1 after StartConnect, 2 once the transport is established, and 3
// after the server's reply; the earlier steps abort on a mismatch, and only the last is returned.
bool Connect(SState &ioState)
{
	ioState.connection = UTransact::New(transport_TCP, true, 0);
	// The transport made by New is fetched here, so bytes can be delivered to it and its sent
	// bytes read.
	ioState.transport = FuzzPlatform::GetLastTransport();
	UTransact::SetMessageHandler(ioState.connection, OwnerProc, &ioState);
	UTransact::SetVersion(ioState.connection, kProtocolCRVN, kSubVersion);
	SIPAddress address = {addressType_IP, 5500, 0x0100007F, {0, 0, 0, 0}};
	UTransact::StartConnect(ioState.connection, &address, sizeof address, 0);
	if (UTransact::GetConnectStatus(ioState.connection) != 1) std::abort();
	FuzzPlatform::Establish(ioState.transport);
	UApplication::Process();
	if (UTransact::GetConnectStatus(ioState.connection) != 2) std::abort();
	const u8 handshake[12] = {'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, kSubVersion};
	const std::vector<u8> &sent = FuzzPlatform::GetSent(ioState.transport);
	if (sent.size() != sizeof handshake || std::memcmp(sent.data(), handshake, sizeof handshake)) std::abort();
	// The server half of the handshake that Connect expects to accept, moving the status to 3.
	const u8 reply[8] = {'T', 'R', 'T', 'P', 0, 0, 0, 0};
	FuzzPlatform::Deliver(ioState.transport, reply, sizeof reply);
	UApplication::Process();
	return UTransact::GetConnectStatus(ioState.connection) == 3;
}

void AddSession(SState &ioState, TTransactSession inSession, bool inIsReceive)
{
	ioState.sessions.push_back(SSession{inSession, inIsReceive, false});
}

// Each request gets its own type, 107 + i, so with up to 3 requests the types run 107 to 109; all
// send the same list, field 101 holding 7.
void SendRequests(SState &ioState, u32 inCount)
{
	StFieldData list;
	UFieldData::AddInteger(list, 101, 7);
	for (u32 i = 0; i < inCount; i++) {
		TTransactSession s = UTransact::NewSendSession(ioState.connection, u16(107 + i));
		AddSession(ioState, s, false);
		UTransact::SendSessionData(s, list);
	}
}

void Claim(SState &ioState, u16 inType, u16 inMode)
{
	if (ioState.sessions.size() >= kMaxSessions) return;
	TTransactSession r = UTransact::NewReceiveSession(ioState.connection, inType, inMode);
	if (!r) return;
	AddSession(ioState, r, true);
	// A claim for a given type must never hand back a session of another type.
	if (inType && UTransact::GetSessionReceiveType(r) != inType) std::abort();
	if (inMode == transactMode_Complete && UTransact::GetSessionReceiveTransferedSize(r) < UTransact::GetSessionReceiveSize(r))
		std::abort();
}

void ReadFields(TFieldData inList)
{
	// One static 64 KiB buffer for every field; GetFieldByIndex must return exactly the size the
	// list reports.
	static u8 buffer[65536];
	u16 count = UFieldData::GetFieldCount(inList);
	for (u32 index = 1; index <= count && index <= kMaxFieldsRead; index++) {
		u16 id = UFieldData::GetFieldID(inList, index);
		u32 size = UFieldData::GetFieldSizeByIndex(inList, index);
		if (UFieldData::GetFieldByIndex(inList, index, buffer, sizeof buffer) != size) std::abort();
		// Called on every field whatever it holds, with the result ignored; only a throw, which
		// Read's Try absorbs, or a crash matters.
		UFieldData::GetInteger(inList, id);
	}
}

// The data a session hands over first is all it counted: a request's exactly, a reply's at most (a reply counts
// the bytes of a packet still arriving).
void Read(SSession &ioSession)
{
	Try([&] { UTransact::IsSessionReceiveComplete(ioSession.ref); });
	// Read before the data is handed over, so the check compares against what the session had
	// counted. Example: a request session that counted 20 bytes must hand over 20, a reply session
	// 20 or fewer; lists of 2 bytes or less are exempt.
	u32 transferred = UTransact::GetSessionReceiveTransferedSize(ioSession.ref);
	StFieldData list;
	Try([&] {
		UTransact::ReceiveSessionData(ioSession.ref, list);
		u32 size = UMemory::GetSize(UFieldData::GetDataHandle(list));
		bool counted = ioSession.isReceive ? size == transferred : size <= transferred;
		if (!ioSession.dataTaken && size > 2 && !counted) std::abort();
		ioSession.dataTaken = true;
		ReadFields(list);
	});
}

void Answer(SState &ioState, SSession &ioSession)
{
	StFieldData list;
	UFieldData::AddCString(list, 100, "ok");
	Try([&] { UTransact::SendSessionData(ioSession.ref, list); });
	// A send session also sends a separate type-300 transaction with the same list on the
	// connection.
	if (!ioSession.isReceive) Try([&] { UTransact::SendTransaction(ioState.connection, 300, list); });
}

void DisposeFirst(SState &ioState)
{
	if (ioState.sessions.empty()) return;
	// The session is disposed before its entry is erased, oldest first.
	UTransact::DisposeSession(ioState.sessions.front().ref);
	ioState.sessions.erase(ioState.sessions.begin());
}

void Act(SState &ioState, u8 inAction)
{
	// Takes the script byte's high four bits; 0 to 7 do nothing but the Process below. Case 15
	// advances the clock 250000 and fires timers, so time-outs can run.
	switch (inAction) {
	case 8: Try([&] { Claim(ioState, 0, transactMode_Complete); }); break;
	case 9: Try([&] { Claim(ioState, 0, transactMode_Any); }); break;
	case 10: Try([&] { Claim(ioState, 300, transactMode_Complete); }); break;
	case 11: Try([&] { Claim(ioState, 107, transactMode_Any); }); break;
	case 12: if (!ioState.sessions.empty()) Read(ioState.sessions.front()); break;
	case 13: if (!ioState.sessions.empty()) Answer(ioState, ioState.sessions.back()); break;
	case 14: DisposeFirst(ioState); break;
	case 15:
		FuzzPlatform::AdvanceClock(250000);
		FuzzPlatform::FireTimers();
		break;
	default: break;
	}
	// Process runs after every action, so the pump reacts before the next chunk arrives.
	UApplication::Process();
}

void Exercise(CFuzzInput &ioInput)
{
	// Input layout: choices, request count 0 to 3, a script of 0 to 31 bytes, then chunk bytes to
	// the end.
	u8 choices = ioInput.TakeByte();
	u32 requests = ioInput.TakeByte() % 4;
	u32 scriptSize;
	const u8 *script = ioInput.Take(ioInput.TakeByte() % 32, scriptSize);
	u32 cap = (choices >> 2) % 8;
	_UTMaxIncompleteRequests = cap ? cap : kTransactMaxIncompleteRequests;
	SState state;
	state.ownerClaims = choices & choice_OwnerClaims;
	Try([&] {
		if (!Connect(state)) std::abort();
		SendRequests(state, requests);
	});
	for (u32 step = 0; !ioInput.IsEmpty(); step++) {
		// With no script, 0x0F asks for the whole remaining input as one chunk and does nothing
		// after it.
		u8 b = scriptSize ? script[step % scriptSize] : 0x0F;
		u32 size;
		const u8 *chunk = ioInput.Take(kChunkSizes[b & 0x0F], size);
		FuzzPlatform::Deliver(state.transport, chunk, size);
		UApplication::Process();
		Act(state, b >> 4);
	}
	Try([&] { Claim(state, 0, transactMode_Any); });
	for (SSession &s : state.sessions) Read(s);
	// Both disposal orders are run, decided by bit 0 of choices.
	if (choices & choice_DisposeConnectionFirst) {
		UTransact::Dispose(state.connection);
		while (!state.sessions.empty()) DisposeFirst(state);
	} else {
		while (!state.sessions.empty()) DisposeFirst(state);
		UTransact::Dispose(state.connection);
	}
	UApplication::Process();
	_UTMaxIncompleteRequests = kTransactMaxIncompleteRequests;
}

}

extern "C" int LLVMFuzzerTestOneInput(const u8 *inData, size_t inSize)
{
	return FuzzPlatform::RunChecked(inData, inSize, Exercise);
}
