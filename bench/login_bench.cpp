// Login round trips of the application object against the in-process test peer, driven through the event loop:
// DoConnect until connected and agreed, and the login request until its reply, as the client sees them. Beside
// each, the same exchange made by a plain blocking Winsock client against the same peer script: what the peer and
// the machine allow, the floor under the client's figure.
#include "BenchApp.h"
#include "CSessionPeer.h"
#include "Corvane.h"
#include "CorvanePrefs.h"
#include "CorvaneTasks.h"
#include "CorvaneWindows.h"
#include "UApplication.h"
#include "UError.h"
#include "UTransact.h"
#include "UTransport.h"
// After the application's headers: the system's headers define a macro by the name of one of its methods.
#include <winsock2.h>
#include "BenchTrace.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kWarmRuns = 2;
const int kRuns = 41;
const u32 kRunMillisecs = 10000;	// a run that takes longer counts as failed
const u16 kUserCount = 2;

// The application with its boxes counted, and a watch that runs after every message the application handles, so
// that a time is taken at the message that made it rather than at the end of the framework's pass, which can hold
// several.
class CLoginBenchApp : public CBenchApp {
public:
	std::function<void()> watch;
	std::function<void()> before;	// before each message: what the message finds

protected:
	void HandleMessage(void *inObject, u32 inMsg, const void *inData, u32 inDataSize) override
	{
		if (before) before();
		CMyApplication::HandleMessage(inObject, inMsg, inData, inDataSize);
		if (watch) watch();
	}
};

// The server's side of a whole login: an old server (149) is done at its reply; a current one (151) sends the
// agreement with 154 = 1, so the client agrees without a window. Then the user list. The flag is set last.
void ScriptLogin(CSessionPeer &ioPeer, u32 inVersion, std::atomic<bool> &outDone)
{
	ioPeer.AcceptHandshake();
	ioPeer.ExpectLogin();
	SPeerLoginReply reply;
	reply.version = inVersion;
	ioPeer.ReplyLogin(reply);
	if (inVersion < kFirstAgreementVersion) ioPeer.ExpectSetUserInfo();
	else {
		SPeerAgreement agreement;
		agreement.noAgreement = 1;
		ioPeer.SendAgreement(agreement);
		ioPeer.ExpectAgreed();
		ioPeer.ReplyAgreed();
	}
	ioPeer.ExpectUserList();
	ioPeer.ReplyUserList({{1, 128, 0, "ann"}, {2, 129, 0, "bo"}});
	ioPeer.Run([&outDone](CTestPeer &) { outDone = true; });
}

struct STimes {
	double agreed = 0;	// from the start to connected and agreed
	double connect = 0;	// from the start to the login request sent: address, connection and handshake
	double login = 0;	// from the login request sent to its reply taken, and the login's work on it done
	// Of it, to the reply whole in the client, as the message that takes it begins: the figure beside the plain
	// client's, which only receives.
	double arrived = 0;
	// The part to the login request sent, step by step: to the connect started (the connect task's first pass),
	// to the connection up (its message 105 handled), and the rest (the handshake, then the login task made).
	double started = 0, up = 0, handshake = 0;
	double call = 0;	// of the first step, DoConnect's own call: the old session ended, the transport made
	double made = 0;	// a transaction connection made alone, as DoConnect makes one, outside the other figures
	bool ok = false;
};

// Markers for bench/trace.sh at the steps of a client run; nothing unless tracing.
bool gTracing = false;
// Client runs in which a banner fetch was under way: a fetch's lookup and task row would fall inside the figures.
int gBannerRuns = 0;

void Mark(const char *inWhich, const char *inStep)
{
	if (gTracing) BenchMark(inWhich, inStep, !std::strcmp(inWhich, "begin") ? 1 : 0);
}

// Started: the transport's status answers (it raises while no connect was started); up: it is connected.
bool ConnectStarted(CMyApplication &inApp)
{
	if (!inApp.mTpt) return false;
	try {
		UTransport::GetConnectStatus(UTransact::GetTransport(inApp.mTpt));
		return true;
	} catch (const SError &) {
		return false;
	}
}

bool ConnectionUp(CMyApplication &inApp)
{
	return inApp.mTpt && UTransport::IsConnected(UTransact::GetTransport(inApp.mTpt));
}

CMyLoginTask *LoginTask(CMyApplication &inApp)
{
	for (u32 i = 1; i <= inApp.mTaskList.GetItemCount(); i++)
		if (CMyLoginTask *task = dynamic_cast<CMyLoginTask *>(inApp.mTaskList.GetItem(i))) return task;
	return nullptr;
}

bool HasLoginTask(CMyApplication &inApp)
{
	return LoginTask(inApp) != nullptr;
}

// The login reply is whole in its session, not yet taken.
bool LoginReplyIn(CMyApplication &inApp)
{
	CMyLoginTask *task = LoginTask(inApp);
	TTransactSession s = task ? task->mTranSession : nullptr;
	u32 total = s ? UTransact::GetSessionReceiveSize(s) : 0;
	return total && UTransact::GetSessionReceiveTransferedSize(s) >= total;
}

STimes ClientRun(CLoginBenchApp &ioApp, u32 inVersion)
{
	std::atomic<bool> peerDone(false);	// before the peer, whose thread sets it, so that it outlives that thread
	CSessionPeer peer;
	ScriptLogin(peer, inVersion, peerDone);
	u8 address[256], login[256], password[256];
	double before = BenchWallMillisecs();
	TTransact probe = UTransact::New(transport_TCP, true, 0);
	double made = BenchWallMillisecs() - before;
	UTransact::Dispose(probe);
	BenchPText("127.0.0.1:" + std::to_string(peer.Port()), address);
	ioApp.boxes = 0;
	STimes times;
	double start = BenchWallMillisecs(), started = 0, up = 0, sent = 0, arrived = 0, replied = 0, agreed = 0;
	bool banners = false;
	Mark("begin", "client: DoConnect to the connect started");
	// The login task sends its request as it is made, and takes the reply in the message that sets the version.
	auto watch = [&] {
		if (!started && ConnectStarted(ioApp)) {
			started = BenchWallMillisecs();
			Mark("end", "client: DoConnect to the connect started");
			Mark("begin", "client: connect started to the connection up");
		}
		if (started && !up && ConnectionUp(ioApp)) {
			up = BenchWallMillisecs();
			Mark("end", "client: connect started to the connection up");
			Mark("begin", "client: connection up to the login request sent");
		}
		if (!sent && HasLoginTask(ioApp)) {
			sent = BenchWallMillisecs();
			Mark("end", "client: connection up to the login request sent");
			Mark("begin", "client: login request to the reply in");
		}
		if (sent && !replied && ioApp.mServerVers) {
			replied = BenchWallMillisecs();
			if (!arrived) {	// taken in the pass that sent it: nothing to tell apart
				arrived = replied;
				Mark("end", "client: login request to the reply in");
				Mark("begin", "client: the reply taken and the login's work on it");
			}
			Mark("end", "client: the reply taken and the login's work on it");
		}
		if (!agreed && ioApp.mIsAgreed) agreed = BenchWallMillisecs();
		banners = banners || ioApp.mBannerTasks;
	};
	bool clean = !HasLoginTask(ioApp) && !ioApp.mIsAgreed;	// nothing left of the run before
	ioApp.watch = watch;
	ioApp.before = [&] {
		if (sent && !arrived && !replied && LoginReplyIn(ioApp)) {
			arrived = BenchWallMillisecs();
			Mark("end", "client: login request to the reply in");
			Mark("begin", "client: the reply taken and the login's work on it");
		}
	};
	ioApp.DoConnect(address, nullptr, BenchPText("guest", login), BenchPText("secret", password), false);
	double returned = BenchWallMillisecs();
	// The watch also from inside the task pass. Made after the connect task, it runs after the login task is made
	// (its request sent) and before that task takes the reply, however soon the reply comes: the connect task, the
	// login task and its reply can all fall in one pass. The application's task list owns it.
	new CBenchWatchTask(watch);
	bool inTime = BenchWaitUntil([&] {
		watch();	// also what happened outside a message, at the end of the pass
		return agreed != 0;
	}, kRunMillisecs);
	ioApp.watch = nullptr;
	ioApp.before = nullptr;
	// The rest of the session runs outside the figures, so that each run ends with the users listed.
	bool listed = inTime && BenchWaitUntil([&] {
		return peerDone && ioApp.mConnectedUsersWin->mViews.list->GetItemCount() == kUserCount;
	}, kRunMillisecs);
	times.ok = clean && listed && sent && replied > sent && !peer.Failed() &&
		peer.Login().problem.empty() && ioApp.mServerVers == inVersion && !ioApp.boxes;
	times.agreed = agreed - start;
	times.connect = sent - start;
	times.login = replied - sent;
	times.arrived = arrived - sent;
	times.started = started - start;
	times.call = returned - start;
	times.made = made;
	times.up = up - started;
	times.handshake = sent - up;
	times.ok = times.ok && started && up >= started && sent >= up;
	ioApp.DoDisconnect();
	banners = banners || ioApp.mBannerTasks;
	gBannerRuns += banners;
	times.ok = times.ok && !banners;
	ioApp.KillAllTasks();
	// The client goes idle, as after a login: its windows are drawn before the next run starts.
	BenchWaitUntil([] { return !(HIWORD(::GetQueueStatus(QS_PAINT)) & QS_PAINT); }, kRunMillisecs);
	return times;
}

bool SendAll(SOCKET inSocket, const TBytes &inBytes)
{
	return ::send(inSocket, (const char *)inBytes.data(), (int)inBytes.size(), 0) == (int)inBytes.size();
}

bool ReceiveExact(SOCKET inSocket, TBytes &outBytes, u32 inSize)
{
	outBytes.resize(inSize);
	for (u32 got = 0; got < inSize;) {
		int n = ::recv(inSocket, (char *)outBytes.data() + got, (int)(inSize - got), 0);
		if (n <= 0) return false;
		got += (u32)n;
	}
	return true;
}

// One whole transaction; its type, or 0 when the stream ended.
u16 ReceiveTransaction(SOCKET inSocket)
{
	TBytes header, data;
	if (!ReceiveExact(inSocket, header, 20)) return 0;
	u32 size = PeerGet32(header.data() + 16);
	if (size > 1024 * 1024 || !ReceiveExact(inSocket, data, size)) return 0;
	return PeerGet16(header.data() + 2);
}

STimes PlainRun(u32 inVersion)
{
	std::atomic<bool> peerDone(false);	// before the peer, whose thread sets it, so that it outlives that thread
	CSessionPeer peer;
	ScriptLogin(peer, inVersion, peerDone);
	STimes times;
	Mark("begin", "plain: socket and connect");
	double start = BenchWallMillisecs();
	SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_port = ::htons(peer.Port());
	a.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
	TBytes reply;
	bool ok = ::connect(s, (sockaddr *)&a, sizeof(a)) == 0;
	double up = BenchWallMillisecs();
	Mark("end", "plain: socket and connect");
	Mark("begin", "plain: handshake");
	ok = ok && SendAll(s, {'T', 'R', 'T', 'P', 'C', 'R', 'V', 'N', 0, 1, 0, 2}) && ReceiveExact(s, reply, 8);
	Mark("end", "plain: handshake");
	double sent = BenchWallMillisecs(), replied = sent;
	CPeerFields login;
	login.Add(105, PeerInverted("guest")).Add(106, PeerInverted("secret")).Add(160, PeerInteger(kClientVersion));
	Mark("begin", "plain: login request to its reply");
	ok = ok && SendAll(s, PeerPacket(tran_Login, 1, false, 0, login.Bytes())) && ReceiveTransaction(s) == tran_Login;
	replied = BenchWallMillisecs();
	Mark("end", "plain: login request to its reply");
	CPeerFields info;
	info.Add(102, std::string("bench")).Add(104, PeerInteger(kDefaultUserIconID));
	if (inVersion < kFirstAgreementVersion) ok = ok && SendAll(s, PeerPacket(tran_SetUserInfo, 2, false, 0, info.Bytes()));
	else
		ok = ok && ReceiveTransaction(s) == tran_ShowAgreement &&
			SendAll(s, PeerPacket(tran_Agreed, 2, false, 0, info.Bytes())) && ReceiveTransaction(s) == tran_Agreed;
	double agreed = BenchWallMillisecs();
	ok = ok && SendAll(s, PeerPacket(tran_GetUserNameList, 3, false, 0, {})) &&
		ReceiveTransaction(s) == tran_GetUserNameList;
	::closesocket(s);
	for (int i = 0; i < 200 && !peerDone; i++) ::Sleep(5);
	times.ok = ok && peerDone && !peer.Failed();
	times.agreed = agreed - start;
	times.connect = sent - start;
	times.login = replied - sent;
	times.arrived = times.login;
	times.up = up - start;
	times.handshake = sent - up;
	return times;
}

struct SSeries {
	std::vector<double> agreed, connect, login, arrived, started, up, handshake, call, made;
	int failed = 0;
	void Add(const STimes &inTimes)
	{
		if (!inTimes.ok) {
			failed++;
			return;
		}
		agreed.push_back(inTimes.agreed);
		connect.push_back(inTimes.connect);
		login.push_back(inTimes.login);
		arrived.push_back(inTimes.arrived);
		started.push_back(inTimes.started);
		up.push_back(inTimes.up);
		handshake.push_back(inTimes.handshake);
		call.push_back(inTimes.call);
		made.push_back(inTimes.made);
	}
};

// The median, the quartiles (the spread) and the best of each side.
void Line(const char *inWhat, const std::vector<double> &inClient, const std::vector<double> &inPlain)
{
	auto quartile = [](std::vector<double> inValues, bool inUpper) {
		if (inValues.empty()) return 0.0;
		std::sort(inValues.begin(), inValues.end());
		return inValues[inUpper ? inValues.size() * 3 / 4 : inValues.size() / 4];
	};
	double c = BenchMedian(inClient), p = BenchMedian(inPlain);
	std::printf("  %-40s client %7.3f ms (%.3f-%.3f, best %.3f)  plain %7.3f ms (%.3f-%.3f, best %.3f)  ratio %.2f\n",
		inWhat, c, quartile(inClient, false), quartile(inClient, true), BenchMin(inClient), p,
		quartile(inPlain, false), quartile(inPlain, true), BenchMin(inPlain), p > 0 ? c / p : 0);
}

void StepLine(const char *inWhat, const std::vector<double> &inValues)
{
	std::printf("    %-38s %7.3f ms median\n", inWhat, BenchMedian(inValues));
}

void Report(const char *inSetting, const SSeries &inClient, const SSeries &inPlain)
{
	std::printf("%s: medians of %zu runs (%d failed), plain Winsock %zu (%d failed)\n", inSetting,
		inClient.agreed.size(), inClient.failed, inPlain.agreed.size(), inPlain.failed);
	Line("DoConnect to connected and agreed", inClient.agreed, inPlain.agreed);
	Line("  of it, to the login request sent", inClient.connect, inPlain.connect);
	Line("107 request to its reply in", inClient.arrived, inPlain.arrived);
	Line("107 request to its reply handled", inClient.login, inPlain.login);
	std::printf("  client, to the login request sent, step by step (medians, quartiles in brackets above):\n");
	StepLine("DoConnect to the connect started", inClient.started);
	StepLine("  of it, DoConnect's own call", inClient.call);
	StepLine("    a transaction connection made alone", inClient.made);
	StepLine("connect started to the connection up", inClient.up);
	StepLine("connection up to the login request sent", inClient.handshake);
	std::printf("  plain Winsock, the same steps:\n");
	StepLine("socket and connect", inPlain.up);
	StepLine("handshake", inPlain.handshake);
}

}

int main(int argc, char **argv)
{
	try {
		gTracing = BenchTracing(argc, argv);
		BenchInitFramework();
		CLoginBenchApp *app = new CLoginBenchApp;
		BenchStartApp(*app);
		std::memcpy(app->mUserName, "\x05" "bench", 6);
		const u32 kVersions[2] = {149, 151};
		const char *kSettings[2] = {"server version 149 (no agreement)",
			"server version 151, agreement with 154 = 1 (agreed without a window)"};
		SSeries client[2], plain[2];
		// The sides and the settings take turns, so that a burst of other load on the machine falls on all.
		int runs = gTracing ? kWarmRuns + 10 : kWarmRuns + kRuns;
		for (int run = 0; run < runs; run++)
			for (int v = 0; v < 2; v++) {
				STimes c = ClientRun(*app, kVersions[v]);
				STimes p = PlainRun(kVersions[v]);
				if (run < kWarmRuns) continue;
				client[v].Add(c);
				plain[v].Add(p);
			}
		int failed = 0;
		for (int v = 0; v < 2; v++) {
			Report(kSettings[v], client[v], plain[v]);
			failed += client[v].failed + plain[v].failed;
		}
		std::printf("client runs with a banner fetch under way (counted as failed): %d\n", gBannerRuns);
		delete app;
		gApp = nullptr;
		return failed ? 1 : 0;
	} catch (const SError &e) {
		std::printf("failed: (%d, %d)\n", e.type, e.id);
		return 1;
	}
}
