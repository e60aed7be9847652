/*
 * Tests the OLE automation wrapper in three ways. Invoke is driven against an in-process recording
 * IDispatch. Program-name and command-line handling is checked as the system would start the
 * program. Registration and a running server are exercised through the registry.
 * CRecordingDispatch keeps each call's slots, so tests can check types, order and by-reference
 * write-backs, and CBlockSpy watches the task allocator in a child process to see whether string
 * copies are freed. Registry and server fixtures run only inside the throwaway Wine prefix, under
 * a test identity swapped in by StServerIdentity, and delete their keys in TearDown. The child
 * modes registered at the end let RunChild restart this program in a mode whose exit code the
 * parent test checks.
 */
#include <gtest/gtest.h>
#include "TestChild.h"
#include "TestLoop.h"
#include "UApplication.h"
#include "UOleAutomation.h"
#include "Win.h"
#include <ole2.h>
#include <oleauto.h>
#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The registry is written only inside the throwaway prefix of a test run under Wine.
bool InThrowawayPrefix()
{
	// Looks for the export Wine adds to ntdll; on plain Windows the lookup fails and every
	// registry-writing test is skipped.
	HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
	if (!ntdll || !::GetProcAddress(ntdll, "wine_get_version")) return false;
	char prefix[1024];
	// GetEnvironmentVariableA returns the needed size, larger than the buffer, when the value does
	// not fit, so n < sizeof(prefix) rejects a truncated value as well as an unset one (n == 0).
	DWORD n = ::GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
	return n > 0 && n < sizeof(prefix) && std::strstr(prefix, "/run/wineprefix") != nullptr;
}

// The do/while makes the macro a single statement; GTEST_SKIP returns from the enclosing function,
// so in SetUp it stops the rest of SetUp and the test body is not run.
#define REQUIRE_THROWAWAY_PREFIX() \
	do { if (!InThrowawayPrefix()) GTEST_SKIP() << "writes the registry: only in the tests' own Wine prefix"; } while (0)

// An in-process dispatch object that keeps what each call received.
struct SCall {
	// Set from the DISPID the caller resolved, e.g. 7 for "Call".
	DISPID member = 0;
	WORD flags = 0;
	// One entry per slot in rgvarg order, which is the reverse of the argument order: slot 0 holds
	// the last argument.
	std::vector<VARTYPE> types;
	std::vector<std::wstring> strings;	// of the BSTR slots, in slot order
	// The raw BSTR pointers as received, so a child process can check afterwards that these exact
	// blocks were freed.
	std::vector<BSTR> bstrs;
	// Plain struct copies without VariantCopy, so any BSTR or interface inside is borrowed, not
	// owned by the record.
	std::vector<VARIANT> values;
	std::vector<DISPID> named;
	// Starts at 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a test can tell
	// whether a by-reference BOOL arrived at all.
	VARIANT_BOOL refBoolSeen = 1;
	// Stays VT_NULL until a by-reference VARIANT arrives; then it holds the type the callee found
	// in it.
	VARTYPE refVariantSeen = VT_NULL;
};

// Lives on the test's stack with no real reference counting: AddRef and Release return fixed
// numbers and never delete, so the object must outlive every call made on it.
class CRecordingDispatch : public IDispatch {
public:
	std::vector<SCall> calls;
	u32 lookups = 0;

	// Hands out itself for any interface ID without checking it, so only IUnknown and IDispatch
	// calls are meaningful on the result.
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void **outObject) override
	{
		*outObject = this;
		return S_OK;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
	ULONG STDMETHODCALLTYPE Release() override { return 1; }
	HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *outCount) override
	{
		*outCount = 0;
		return S_OK;
	}
	// Offers no type information, so callers must resolve names through GetIDsOfNames.
	HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
	HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *inNames, UINT inCount, LCID, DISPID *outIDs) override
	{
		lookups++;
		// Only single-name lookups are answered; a request that also names arguments fails with
		// E_INVALIDARG.
		if (inCount != 1) return E_INVALIDARG;
		// Fixed IDs: "Call" is 7 and "Prop" is 8. Any other name gives DISP_E_UNKNOWNNAME, which
		// the refusal test relies on with "Nothing".
		if (std::wcscmp(inNames[0], L"Call") == 0) outIDs[0] = 7;
		else if (std::wcscmp(inNames[0], L"Prop") == 0) outIDs[0] = 8;
		else return DISP_E_UNKNOWNNAME;
		return S_OK;
	}
	HRESULT STDMETHODCALLTYPE Invoke(DISPID inMember, REFIID, LCID, WORD inFlags, DISPPARAMS *inParams,
		VARIANT *outResult, EXCEPINFO *, UINT *) override
	{
		SCall call;
		call.member = inMember;
		call.flags = inFlags;
		// Walks rgvarg in its own order, so recorded entry i is rgvarg[i], with the last argument
		// first.
		for (UINT i = 0; i < inParams->cArgs; i++) {
			VARIANT &v = inParams->rgvarg[i];
			call.types.push_back(V_VT(&v));
			call.values.push_back(v);
			if (V_VT(&v) == VT_BSTR) {
				call.bstrs.push_back(V_BSTR(&v));
				// Copies by SysStringLen, so the length prefix decides the text, not the first
				// null.
				call.strings.push_back(std::wstring(V_BSTR(&v), ::SysStringLen(V_BSTR(&v))));
			}
			// Records what the caller put in, then writes VARIANT_TRUE through the pointer, so the
			// caller can check the write-back.
			if (V_VT(&v) == (VT_BOOL | VT_BYREF)) {
				call.refBoolSeen = *V_BOOLREF(&v);
				*V_BOOLREF(&v) = VARIANT_TRUE;
			}
			// Records the incoming type, then replaces the referenced VARIANT with VT_I4 5, which
			// Invoke must carry back into the caller's SOleVariant.
			if (V_VT(&v) == (VT_VARIANT | VT_BYREF)) {
				call.refVariantSeen = V_VT(V_VARIANTREF(&v));
				V_VT(V_VARIANTREF(&v)) = VT_I4;
				V_I4(V_VARIANTREF(&v)) = 5;
			}
		}
		for (UINT i = 0; i < inParams->cNamedArgs; i++) call.named.push_back(inParams->rgdispidNamedArgs[i]);
		calls.push_back(call);
		// The result is optional; whenever one is asked for, the answer is VT_I4 42.
		if (outResult) {
			V_VT(outResult) = VT_I4;
			V_I4(outResult) = 42;
		}
		return S_OK;
	}
};

// Converts to IDispatch* first, so the opaque handle holds the IDispatch subobject pointer, the
// same value later compared with V_DISPATCH.
TOleDispatch AsDispatch(CRecordingDispatch &inObject)
{
	return (TOleDispatch) static_cast<IDispatch *>(&inObject);
}

// "ss" passes two strings; the callee sees them in reversed slots, so strings reads second, then
// first. ClearVariant must leave the result as VT_EMPTY.
TEST(UOleAutomation, InvokeFillsSlotsFromTheLastBackwards)
{
	CRecordingDispatch object;
	SOleVariant result;
	ASSERT_TRUE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchMethod, &result, L"Call", "ss", L"first",
		L"second"));
	ASSERT_EQ(1u, object.calls.size());
	const SCall &call = object.calls[0];
	EXPECT_EQ(7, call.member);
	EXPECT_EQ(DISPATCH_METHOD, call.flags);
	EXPECT_EQ((std::vector<VARTYPE>{VT_BSTR, VT_BSTR}), call.types);
	EXPECT_EQ((std::vector<std::wstring>{L"second", L"first"}), call.strings);
	EXPECT_TRUE(call.named.empty());
	EXPECT_EQ(VT_I4, result.vt);
	EXPECT_EQ(42u, (u32)result.value);
	UOleAutomation::ClearVariant(result);
	EXPECT_EQ(VT_EMPTY, result.vt);
}

TEST(UOleAutomation, InvokeArgumentTypes)
{
	CRecordingDispatch object;
	VARIANT_BOOL flag = VARIANT_TRUE;
	SOleVariant byValue = {};
	byValue.vt = VT_I4;
	byValue.value = 99;
	ASSERT_TRUE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchMethod, nullptr, L"Call", "iIrRcebb&bvUD",
		-7, 70000, 1.5f, 2.25, (s64)123456, (s32)0x80004005, 5, 0, &flag, byValue, (void *)nullptr,
		(void *)AsDispatch(object)));
	ASSERT_EQ(1u, object.calls.size());
	const SCall &call = object.calls[0];
	const std::vector<VARTYPE> types = {VT_DISPATCH, VT_UNKNOWN, VT_I4, VT_BOOL | VT_BYREF, VT_BOOL, VT_BOOL,
		VT_ERROR, VT_CY, VT_R8, VT_R4, VT_I4, VT_I2};
	EXPECT_EQ(types, call.types);
	ASSERT_EQ(12u, call.values.size());
	EXPECT_EQ(-7, V_I2(&call.values[11]));
	EXPECT_EQ(70000, V_I4(&call.values[10]));
	EXPECT_EQ(1.5f, V_R4(&call.values[9]));
	EXPECT_EQ(2.25, V_R8(&call.values[8]));
	// The s64 goes into CY.int64 unchanged; because CY counts in ten-thousandths, 123456 stands
	// for 12.3456.
	EXPECT_EQ(123456, V_CY(&call.values[7]).int64);
	EXPECT_EQ((SCODE)0x80004005, V_ERROR(&call.values[6]));
	EXPECT_EQ(VARIANT_TRUE, V_BOOL(&call.values[5]));	// nonzero: all bits set
	EXPECT_EQ(VARIANT_FALSE, V_BOOL(&call.values[4]));
	EXPECT_EQ(VARIANT_FALSE, call.refBoolSeen);	// cleared before the call
	EXPECT_EQ(VARIANT_TRUE, flag);	// and written back through the reference
	EXPECT_EQ(99, V_I4(&call.values[2]));
	// D passes the handle through as is: slot 0 holds the same IDispatch pointer.
	EXPECT_EQ(static_cast<IDispatch *>(&object), V_DISPATCH(&call.values[0]));

	// &v passes a pointer to the caller's SOleVariant; starting it as VT_I2 shows that the callee
	// reads the caller's own type.
	SOleVariant inOut = {};
	inOut.vt = VT_I2;
	ASSERT_TRUE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchMethod, nullptr, L"Call", "&v", &inOut));
	ASSERT_EQ(2u, object.calls.size());
	EXPECT_EQ((std::vector<VARTYPE>{VT_VARIANT | VT_BYREF}), object.calls[1].types);
	EXPECT_EQ(VT_I2, object.calls[1].refVariantSeen);
	EXPECT_EQ(VT_I4, inOut.vt);	// what the callee wrote comes back
	EXPECT_EQ(5u, (u32)inOut.value);
}

TEST(UOleAutomation, InvokeRefusals)
{
	CRecordingDispatch object;
	// A null object, an unknown name and a property put with no value (empty or null format) must
	// all fail before the object's Invoke runs, which the empty calls list confirms.
	EXPECT_FALSE(UOleAutomation::Invoke(nullptr, kOleDispatchMethod, nullptr, L"Call", "i", 1));
	EXPECT_FALSE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchMethod, nullptr, L"Nothing", "i", 1));
	EXPECT_FALSE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchPropertyPut, nullptr, L"Prop", ""));
	EXPECT_FALSE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchPropertyPut, nullptr, L"Prop", nullptr));
	EXPECT_TRUE(object.calls.empty());
	// A property put with one value succeeds and carries DISPID_PROPERTYPUT as its single named
	// argument, as IDispatch requires for puts.
	ASSERT_TRUE(UOleAutomation::Invoke(AsDispatch(object), kOleDispatchPropertyPut, nullptr, L"Prop", "I", 3));
	ASSERT_EQ(1u, object.calls.size());
	EXPECT_EQ((std::vector<DISPID>{DISPID_PROPERTYPUT}), object.calls[0].named);
	EXPECT_EQ(DISPATCH_PROPERTYPUT, object.calls[0].flags);
}

TEST(UOleAutomation, FormatLetterCount)
{
	// & joins with the letter after it ("&b&v" counts 2). Counting stops at the first character
	// that is not a type letter, so "&&i" gives 0 even though an i follows, and a trailing & adds
	// nothing.
	const struct { const char *format; u32 count; } cases[] = {
		{nullptr, 0}, {"", 0}, {"ss", 2}, {"iIrRcdsDebvU", 12}, {"&b&v", 2}, {"s x", 1}, {"ix", 1}, {"&", 0},
		{"i&", 1}, {"&&i", 0},
	};
	for (const auto &c : cases) EXPECT_EQ(c.count, _CountInvokeArgs(c.format)) << (c.format ? c.format : "null");
}

// Counts the task allocator's blocks around one call; run with the string cache off (oanocache) so that freed
// strings reach the allocator.
struct CBlockSpy : public IMallocSpy {
	// While recording, PostAlloc adds each block to live and PreFree moves it to freed; blocks
	// allocated before recording began are never in live, so their frees are ignored.
	bool recording = false;
	// After the recorded window, live holds the blocks still allocated and freed holds those
	// released again.
	std::set<void *> live, freed;
	u32 allocations = 0;

	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inIID, void **outObject) override
	{
		if (!::IsEqualIID(inIID, IID_IUnknown) && !::IsEqualIID(inIID, IID_IMallocSpy)) return E_NOINTERFACE;
		*outObject = this;
		return S_OK;
	}
	ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
	ULONG STDMETHODCALLTYPE Release() override { return 1; }
	// Requests no extra space, so the pointers PostAlloc and PreFree see are the blocks
	// themselves.
	SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T inSize) override { return inSize; }
	void *STDMETHODCALLTYPE PostAlloc(void *inBlock) override
	{
		if (recording && inBlock) {
			live.insert(inBlock);
			allocations++;
		}
		return inBlock;
	}
	void *STDMETHODCALLTYPE PreFree(void *inBlock, BOOL) override
	{
		if (recording && live.erase(inBlock)) freed.insert(inBlock);
		return inBlock;
	}
	void STDMETHODCALLTYPE PostFree(BOOL) override {}
	// Reallocations pass through unchanged and are not recorded.
	SIZE_T STDMETHODCALLTYPE PreRealloc(void *inBlock, SIZE_T inSize, void **outBlock, BOOL) override
	{
		*outBlock = inBlock;
		return inSize;
	}
	void *STDMETHODCALLTYPE PostRealloc(void *inBlock, BOOL) override { return inBlock; }
	void *STDMETHODCALLTYPE PreGetSize(void *inBlock, BOOL) override { return inBlock; }
	SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T inSize, BOOL) override { return inSize; }
	void *STDMETHODCALLTYPE PreDidAlloc(void *inBlock, BOOL) override { return inBlock; }
	int STDMETHODCALLTYPE PostDidAlloc(void *, BOOL, int inResult) override { return inResult; }
	void STDMETHODCALLTYPE PreHeapMinimize() override {}
	void STDMETHODCALLTYPE PostHeapMinimize() override {}

	// A BSTR points past its length prefix, a few bytes into its block. A string therefore counts
	// as freed when it lies after the start of a freed block and no more than 16 bytes in, e.g. a
	// block at p with the BSTR at p + 4.
	bool WasFreed(const void *inString) const
	{
		for (void *block : freed)
			if ((const u8 *)inString > (const u8 *)block && (const u8 *)inString <= (const u8 *)block + 16) return true;
		return false;
	}
};

// Runs in its own process because the spy is registered for the whole process. Exit codes 41 to 45
// name the failing check, and 40 means every check passed.
void RunStringCopiesChild()
{
	::CoInitialize(nullptr);
	CBlockSpy spy;
	if (FAILED(::CoRegisterMallocSpy(&spy))) ::ExitProcess(41);
	CRecordingDispatch object;
	// Recording covers only the Invoke call, so blocks from COM's own start-up are not counted.
	spy.recording = true;
	bool ok = UOleAutomation::Invoke(AsDispatch(object), kOleDispatchMethod, nullptr, L"Call", "ss", L"one", L"two");
	spy.recording = false;
	if (!ok || object.calls.size() != 1 || object.calls[0].bstrs.size() != 2) ::ExitProcess(42);
	if (spy.allocations < 2) ::ExitProcess(43);	// the strings did not come from the task allocator
	// Every block taken from the allocator during the call must have been released by the time
	// Invoke returns.
	if (!spy.live.empty()) ::ExitProcess(44);
	// The very strings the callee received must be among the freed blocks, so Invoke handed out
	// copies and then freed them.
	for (BSTR s : object.calls[0].bstrs)
		if (!spy.WasFreed(s)) ::ExitProcess(45);
	::ExitProcess(40);
}

// The variable is set in this process's environment so the child inherits it; passing nullptr
// removes it again afterwards.
TEST(UOleAutomation, InvokeFreesItsStringCopies)
{
	::SetEnvironmentVariableA("oanocache", "1");
	u32 code = RunChild("ole-string-copies");
	::SetEnvironmentVariableA("oanocache", nullptr);
	EXPECT_EQ(40u, code);
}

// Long and 8.3 short spellings of the program's own path, both of which _SkipProgramName must
// recognise.
const char kLongPath[] = "C:\\Program Files\\Corvane\\corvane.exe";
const char kShortPath[] = "C:\\PROGRA~1\\Corvane\\corvane.exe";

TEST(UOleAutomation, ProgramNameSkipping)
{
	// Each case gives the line, what must remain after the program name, and whether that rest is
	// kept. Matching ignores case, quotes and a missing .exe. A name that only starts like the
	// program (a trailing c after .exe) is cut at the first blank instead. A rest that is only
	// -Embedding, or is empty, is not kept.
	const struct { const char *line; const char *rest; bool kept; } cases[] = {
		{"\"C:\\Program Files\\Corvane\\corvane.exe\" -Embedding", "-Embedding", false},
		{"C:\\Program Files\\Corvane\\corvane.exe -Embedding", "-Embedding", false},
		{"c:\\program files\\corvane\\CORVANE.EXE \t -embedding", "-embedding", false},
		{"C:\\Program Files\\Corvane\\corvane -Embedding", "-Embedding", false},
		{"C:\\PROGRA~1\\Corvane\\corvane.exe -Embedding", "-Embedding", false},
		{"C:\\Program Files\\Corvane\\corvane.exe", "", false},
		{"C:\\Program Files\\Corvane\\corvane.exe corvane://h/x", "corvane://h/x", true},
		{"corvane.exe C:\\My Files\\a.txt", "C:\\My Files\\a.txt", true},
		{"\"corvane.exe\"C:\\a.txt", "C:\\a.txt", true},
		{"C:\\Program Files\\Corvane\\corvane.exec -Embedding", "Files\\Corvane\\corvane.exec -Embedding", true},
		{"\"unterminated", "", false},
		{"", "", false},
		{nullptr, "", false},
	};
	for (const auto &c : cases) {
		const char *rest = _SkipProgramName(c.line, kLongPath, kShortPath);
		EXPECT_STREQ(c.rest, rest) << (c.line ? c.line : "null");
		// _KeepCommandLine sets _gCmdLineStr only for a rest worth keeping; _ForgetCommandLine
		// clears it so no case leaks into the next.
		_KeepCommandLine(rest);
		EXPECT_EQ(c.kept, _gCmdLineStr != nullptr) << (c.line ? c.line : "null");
		_ForgetCommandLine();
	}
}

// Run from a folder with blanks, started unquoted as a registry command would start it.
void RunUnquotedNameChild()
{
	// Exits with 20 when the arguments start at -Embedding and nothing was kept as a pending
	// command line, and with 21 otherwise.
	const char *rest = _GetCommandLineArguments();
	_KeepCommandLine(rest);
	::ExitProcess(std::strncmp(rest, "-Embedding ", 11) == 0 && !_gCmdLineStr ? 20 : 21);
}

TEST(UOleAutomation, EmbeddingSeenWhenStartedUnquotedFromAFolderWithBlanks)
{
	char temp[MAX_PATH], self[MAX_PATH];
	::GetTempPathA(sizeof(temp), temp);
	::GetModuleFileNameA(nullptr, self, sizeof(self));
	// The process ID in the folder name keeps concurrent runs apart.
	std::string dir = std::string(temp) + "Corvane Start Test " + std::to_string(::GetCurrentProcessId());
	std::string program = dir + "\\foundation tests.exe";
	ASSERT_TRUE(::CreateDirectoryA(dir.c_str(), nullptr));
	// Copies this test program, so the child offers the same child modes from a path with blanks.
	ASSERT_TRUE(::CopyFileA(self, program.c_str(), FALSE));
	// Unquoted, so the command line splits at every blank; only knowing its own path tells the
	// child where its name ends.
	std::string command = program + " -Embedding --test-child=unquoted-name";
	STARTUPINFOA startup = {};
	startup.cb = sizeof(startup);
	PROCESS_INFORMATION process = {};
	DWORD code = 0;
	// If the process cannot start, code stays 0 and the check below fails; the copy and its folder
	// are removed either way.
	if (::CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
		&process)) {
		::WaitForSingleObject(process.hProcess, 60000);
		::GetExitCodeProcess(process.hProcess, &code);
		::CloseHandle(process.hThread);
		::CloseHandle(process.hProcess);
	}
	::DeleteFileA(program.c_str());
	::RemoveDirectoryA(dir.c_str());
	EXPECT_EQ(20u, code);
}

// The identity written under HKEY_CLASSES_ROOT by these tests; TearDown deletes both the ProgID
// tree and the CLSID tree.
const char kTestClassID[] = "{6D1C22A0-9F41-4E57-8B0B-2C5E8F1A7D34}";
const char kTestProgID[] = "Corvane.Test.1";
const char kTestServer[] = "C:\\Program Files\\Corvane Test\\corvane.exe";

std::string ReadDefault(const std::string &inKey, DWORD &outType)
{
	outType = 0;
	HKEY key;
	if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, inKey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<none>";
	char data[4096];
	DWORD size = sizeof(data);
	LONG result = ::RegQueryValueExA(key, nullptr, nullptr, &outType, (BYTE *)data, &size);
	::RegCloseKey(key);
	// size counts bytes including any terminator, which is why the expected layouts spell out a
	// trailing \0.
	return result == ERROR_SUCCESS ? std::string(data, size) : "<none>";
}

// Overwrites a default value with any type and bytes, to build registry states RegisterServer
// would not write. A failing ASSERT here returns only from this helper.
void WriteDefault(const std::string &inKey, DWORD inType, const std::string &inBytes)
{
	HKEY key;
	ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CLASSES_ROOT, inKey.c_str(), 0, KEY_SET_VALUE, &key));
	::RegSetValueExA(key, nullptr, 0, inType, (const BYTE *)inBytes.data(), (DWORD)inBytes.size());
	::RegCloseKey(key);
}

struct UOleRegistryTest : ::testing::Test {
	// The server path is fixed, so the expected registry bytes do not depend on where the tests
	// run.
	void SetUp() override
	{
		REQUIRE_THROWAWAY_PREFIX();
		_SetOleServerPath(kTestServer);
	}
	// TearDown runs even after a skip, so the path is always reset, but keys are deleted only
	// inside the prefix.
	void TearDown() override
	{
		_SetOleServerPath(nullptr);
		if (!InThrowawayPrefix()) return;
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, kTestProgID);
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kTestClassID).c_str());
	}
};

// true registers a local server, whose LocalServer32 holds the quoted path; false adds
// InprocServer32 with the bare path. Every value is REG_SZ with its terminator stored, e.g. 15
// bytes for the 14-character ProgID.
TEST_F(UOleRegistryTest, LayoutWithTheLocalServerQuoted)
{
	ASSERT_TRUE(UOleAutomation::RegisterServer(kTestClassID, kTestProgID, true));
	const std::string classKey = std::string("CLSID\\") + kTestClassID;
	const std::pair<std::string, std::string> layout[] = {
		{"Corvane.Test.1", std::string("Corvane.Test.1\0", 15)},
		{"Corvane.Test.1\\CLSID", std::string("{6D1C22A0-9F41-4E57-8B0B-2C5E8F1A7D34}\0", 39)},
		{classKey, std::string("Corvane.Test.1\0", 15)},
		{classKey + "\\LocalServer32", std::string("\"C:\\Program Files\\Corvane Test\\corvane.exe\"\0", 44)},
		{classKey + "\\ProgID", std::string("Corvane.Test.1\0", 15)},
	};
	for (const auto &item : layout) {
		DWORD type;
		EXPECT_EQ(item.second, ReadDefault(item.first, type)) << item.first;
		EXPECT_EQ((DWORD)REG_SZ, type) << item.first;
	}
	// The check is for the kind asked about: after a local registration only, the in-process check
	// fails until RegisterServer(false) adds it.
	EXPECT_TRUE(UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, true));
	EXPECT_FALSE(UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, false));

	ASSERT_TRUE(UOleAutomation::RegisterServer(kTestClassID, kTestProgID, false));
	DWORD type;
	EXPECT_EQ(std::string("C:\\Program Files\\Corvane Test\\corvane.exe\0", 42),
		ReadDefault(classKey + "\\InprocServer32", type));
	EXPECT_TRUE(UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, false));
}

TEST_F(UOleRegistryTest, IsRegisteredComparesEveryValueExactly)
{
	const std::string serverKey = std::string("CLSID\\") + kTestClassID + "\\LocalServer32";
	const std::string quoted = "\"C:\\Program Files\\Corvane Test\\corvane.exe\"";
	// Each case rewrites only LocalServer32 after a fresh registration; any difference in quoting,
	// value type or trailing text must make the check fail.
	const struct { const char *what; DWORD type; std::string bytes; bool registered; } cases[] = {
		{"as written", REG_SZ, quoted + '\0', true},
		{"unquoted", REG_SZ, std::string(kTestServer) + '\0', false},
		{"other type", REG_EXPAND_SZ, quoted + '\0', false},
		{"with an argument", REG_SZ, quoted + " -Embedding" + '\0', false},
	};
	for (const auto &c : cases) {
		ASSERT_TRUE(UOleAutomation::RegisterServer(kTestClassID, kTestProgID, true));
		WriteDefault(serverKey, c.type, c.bytes);
		EXPECT_EQ(c.registered, UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, true)) << c.what;
	}
	ASSERT_TRUE(UOleAutomation::RegisterServer(kTestClassID, kTestProgID, true));
	// A registration made for another program path no longer counts, so a moved program is seen as
	// unregistered.
	_SetOleServerPath("C:\\Moved\\corvane.exe");
	EXPECT_FALSE(UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, true));
	_SetOleServerPath(kTestServer);
	::RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string(kTestProgID) + "\\CLSID").c_str());
	// Deleting only the ProgID's CLSID link is enough to fail the check; a null class or null
	// ProgID is refused outright.
	EXPECT_FALSE(UOleAutomation::IsRegisteredServer(kTestClassID, kTestProgID, true));
	EXPECT_FALSE(UOleAutomation::RegisterServer(nullptr, kTestProgID, true));
	EXPECT_FALSE(UOleAutomation::RegisterServer(kTestClassID, nullptr, true));
	EXPECT_FALSE(UOleAutomation::IsRegisteredServer(kTestClassID, nullptr, true));
}

// ToText fills exactly kGUIDTextSize characters with no braces and no terminator, so the test
// wraps them in braces before comparing with the string form.
TEST(UOleAutomation, ClassIdentifierFormsAgree)
{
	char text[kGUIDTextSize];
	ASSERT_EQ((u32)kGUIDTextSize, UGUID::ToText(_CLSID_PROTOCOL_HANDLER, text, sizeof(text)));
	EXPECT_EQ(std::string("{") + std::string(text, sizeof(text)) + "}", gClsid_Protocol_Handler);
	EXPECT_STREQ("Corvane.Protocol.1", gProgID_Protocol_Handler);
}

// Message IDs and payloads in arrival order, as RecordMessage receives them.
struct SMessages {
	std::vector<u32> ids;
	std::vector<std::string> data;
};

// Copies exactly inDataSize bytes of the payload, so payloads need not be null-terminated text.
void RecordMessage(void *inContext, void *, u32 inMsg, const void *inData, u32 inDataSize)
{
	SMessages *m = static_cast<SMessages *>(inContext);
	m->ids.push_back(inMsg);
	m->data.push_back(std::string((const char *)inData, inDataSize));
}

// The server of this test program, under an identity of its own so that a client the other tests start is never
// reached instead; its registered path names no program, so the system can start nothing.
const char kServerProgID[] = "Corvane.ProtocolTest.1";
const wchar_t kServerProgIDW[] = L"Corvane.ProtocolTest.1";
const char kServerClassID[] = "{3B0E8A5C-71D2-4F96-A4C3-58E1B0D9F267}";
// The same GUID as kServerClassID in binary form, for CreateObject by class.
const SGUID kServerGUID = {0x3B0E8A5C, 0x71D2, 0x4F96, 0xA4, 0xC3, {0x58, 0xE1, 0xB0, 0xD9, 0xF2, 0x67}};

// The member initialisers save the current globals before the constructor body overwrites them;
// the destructor puts the saved values back.
struct StServerIdentity {
	const char *progID = gProgID_Protocol_Handler, *classID = gClsid_Protocol_Handler;
	SGUID guid = _CLSID_PROTOCOL_HANDLER;
	StServerIdentity()
	{
		gProgID_Protocol_Handler = kServerProgID;
		gClsid_Protocol_Handler = kServerClassID;
		_CLSID_PROTOCOL_HANDLER = kServerGUID;
	}
	~StServerIdentity()
	{
		gProgID_Protocol_Handler = progID;
		gClsid_Protocol_Handler = classID;
		_CLSID_PROTOCOL_HANDLER = guid;
	}
};

// Because identity is a member, it is swapped in before SetUp and restored after TearDown, so the
// server starts and stops under the test identity.
struct UOleServerTest : ::testing::Test {
	SMessages messages;
	bool oleStarted = false;
	StServerIdentity identity;
	void SetUp() override
	{
		REQUIRE_THROWAWAY_PREFIX();
		// No program exists at this path, so COM cannot launch another instance.
		_SetOleServerPath("C:\\corvane-tests\\no-such-program.exe");
		oleStarted = SUCCEEDED(::OleInitialize(nullptr));
		ASSERT_TRUE(oleStarted);
		UApplication::Init();
		// The handler is installed and anything already pending is processed, then the record is
		// cleared, so each test sees only messages from its own calls.
		UApplication::SetMessageHandler(RecordMessage, &messages);
		UApplication::Process();
		messages = SMessages();
		// Registers and starts the server that CreateObject reaches in each test.
		ASSERT_TRUE(_InitOleAutomationServer());
	}
	void TearDown() override
	{
		// Stops the server before OLE itself is shut down.
		_UninitOleAutomationServer();
		if (oleStarted) ::OleUninitialize();
		_SetOleServerPath(nullptr);
		// When outside the prefix, SetUp stopped before installing the handler, so the remaining
		// cleanup is skipped too.
		if (!InThrowawayPrefix()) return;
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, kServerProgID);
		::RegDeleteTreeA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + kServerClassID).c_str());
		UApplication::SetMessageHandler(nullptr, nullptr);
		_ForgetCommandLine();
		UApplication::Process();
	}
	std::string Pending() const { return _gCmdLineStr ? std::string(_gCmdLineStr, _gCmdLineStrSize) : "<none>"; }
};

TEST_F(UOleServerTest, InitializeAnswersOnlyItsOwnScheme)
{
	TOleDispatch object;
	ASSERT_TRUE(UOleAutomation::CreateObject(kServerProgIDW, object));
	// Only the exact lowercase scheme name together with a URL answers 1, as VT_I2. Other case, a
	// null argument, longer or shorter names and other schemes all answer 0.
	const struct { const wchar_t *protocol; const wchar_t *url; s16 answer; } cases[] = {
		{L"corvane", L"corvane://h/x", 1}, {L"CORVANE", L"corvane://h/x", 0}, {L"Corvane", L"corvane://h/x", 0},
		{L"corvane", nullptr, 0}, {nullptr, L"corvane://h/x", 0}, {L"corvanes", L"x", 0}, {L"corvan", L"x", 0},
		{L"http", L"http://h/", 0},
	};
	for (const auto &c : cases) {
		SOleVariant result;
		ASSERT_TRUE(UOleAutomation::Invoke(object, kOleDispatchMethod, &result, L"Initialize", "ss", c.protocol, c.url));
		EXPECT_EQ(VT_I2, result.vt);
		EXPECT_EQ(c.answer, (s16)result.value) << (c.protocol ? "" : "null protocol");
	}
	EXPECT_EQ("<none>", Pending());
	UOleAutomation::Release(object);
}

TEST_F(UOleServerTest, OpenTakesOnlyTheSystemsURLs)
{
	TOleDispatch object;
	ASSERT_TRUE(UOleAutomation::CreateObject(kServerProgIDW, object));
	const std::wstring longest = L"corvane://h/" + std::wstring(kProtocolURLMaxSize - 12, L'a');
	// Taken: the scheme in any case, with or without //. Refused: other schemes, plain or UNC
	// paths, blanks, quotes, an empty rest, backslashes after the scheme, characters outside the
	// ANSI code page, and the empty string.
	const struct { std::wstring url; bool taken; } cases[] = {
		{L"corvane://srv:5500/Files/x", true},
		{L"CorVane://srv/", true},
		{L"corvane:srv", true},
		{longest, true},
		{longest + L"a", false},	// refused whole, not cut
		{L"C:\\Windows\\notepad.exe", false},
		{L"\\\\host\\share\\x.exe", false},
		{L"file:///C:/x.exe", false},
		{L"http://example.com/", false},
		{L"corvane://h/a b", false},	// would be split into a URL and a path
		{L"corvane://h/\"x", false},
		{L"corvane:", false},
		{L"corvane:\\\\h\\x", false},
		{L"corvane://h/\u4e2d", false},	// not in the ANSI code page
		{L"", false},
	};
	for (const auto &c : cases) {
		// Each case starts with nothing pending and no messages, so whatever is left belongs to
		// that case alone.
		_ForgetCommandLine();
		messages = SMessages();
		ASSERT_TRUE(UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", c.url.c_str()));
		UApplication::Process();
		// Narrowing each wchar_t is enough, since every taken URL is plain ASCII.
		std::string ansi(c.url.begin(), c.url.end());
		EXPECT_EQ(c.taken ? ansi : "<none>", Pending()) << ansi;
		// A taken URL posts exactly one msg_OpenDocuments, delivered by Process.
		EXPECT_EQ(c.taken ? std::vector<u32>{msg_OpenDocuments} : std::vector<u32>{}, messages.ids) << ansi;
	}
	_ForgetCommandLine();
	messages = SMessages();
	// A null string still passes through Invoke but leaves nothing pending.
	ASSERT_TRUE(UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", (const wchar_t *)nullptr));
	EXPECT_EQ("<none>", Pending());
	UOleAutomation::Release(object);
}

TEST_F(UOleServerTest, SecondOpenReplacesThePendingURL)
{
	TOleDispatch object;
	ASSERT_TRUE(UOleAutomation::CreateObject(kServerProgIDW, object));
	// Both Opens post msg_OpenDocuments, but only the newer URL stays pending. GetDocumentToOpen
	// yields no document for a URL, and the next Process delivers msg_OpenURL once, carrying the
	// newer URL.
	ASSERT_TRUE(UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", L"corvane://one/a"));
	ASSERT_TRUE(UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", L"corvane://two/b"));
	UOleAutomation::Release(object);
	EXPECT_EQ("corvane://two/b", Pending());
	UApplication::Process();
	EXPECT_EQ((std::vector<u32>{msg_OpenDocuments, msg_OpenDocuments}), messages.ids);
	EXPECT_EQ(nullptr, UApplication::GetDocumentToOpen());
	EXPECT_EQ(nullptr, UApplication::GetDocumentToOpen());
	UApplication::Process();
	ASSERT_EQ(3u, messages.ids.size());
	EXPECT_EQ((u32)msg_OpenURL, messages.ids[2]);
	EXPECT_EQ("corvane://two/b", messages.data[2]);
}

TEST_F(UOleServerTest, MovedProgramIsRegisteredAgain)
{
	// SetUp's _InitOleAutomationServer has already registered the fake path, quoted and with its
	// terminator.
	const std::string serverKey = std::string("CLSID\\") + gClsid_Protocol_Handler + "\\LocalServer32";
	DWORD type;
	EXPECT_EQ(std::string("\"C:\\corvane-tests\\no-such-program.exe\"") + '\0', ReadDefault(serverKey, type));
	// After the server stops and the path moves, the old registration no longer matches; starting
	// the server again writes the new path.
	_UninitOleAutomationServer();
	_SetOleServerPath("C:\\corvane-tests\\moved\\no-such-program.exe");
	EXPECT_FALSE(UOleAutomation::IsRegisteredServer(gClsid_Protocol_Handler, gProgID_Protocol_Handler, true));
	ASSERT_TRUE(_InitOleAutomationServer());
	EXPECT_TRUE(UOleAutomation::IsRegisteredServer(gClsid_Protocol_Handler, gProgID_Protocol_Handler, true));
	EXPECT_EQ(std::string("\"C:\\corvane-tests\\moved\\no-such-program.exe\"") + '\0', ReadDefault(serverKey, type));
}

TEST_F(UOleServerTest, ServerOnlyWithAProgIDAndOnce)
{
	EXPECT_FALSE(_InitOleAutomationServer());	// the running one stays
	TOleDispatch object;
	ASSERT_TRUE(UOleAutomation::CreateObject(kServerGUID, object));
	UOleAutomation::Release(object);
	_UninitOleAutomationServer();
	// After the server stops, creation fails and sets the handle to null.
	EXPECT_FALSE(UOleAutomation::CreateObject(kServerGUID, object));
	EXPECT_EQ(nullptr, object);
	// With no ProgID the server refuses to start; identity restores the global when the test ends.
	gProgID_Protocol_Handler = nullptr;
	EXPECT_FALSE(_InitOleAutomationServer());
	EXPECT_FALSE(UOleAutomation::CreateObject(kServerGUID, object));
}

const wchar_t kHandedURL[] = L"corvane://example.test:5500/Files/a%20b";

// Another process, as a web browser would: it finds the running client's object and hands it a URL.
void RunProtocolClientChild()
{
	::CoInitialize(nullptr);
	TOleDispatch object;
	// Reaches the parent's server through the test ProgID. Exit codes 31 to 35 name the failing
	// step, and 30 means every step passed.
	if (!UOleAutomation::CreateObject(kServerProgIDW, object)) ::ExitProcess(31);
	SOleVariant result;
	if (!UOleAutomation::Invoke(object, kOleDispatchMethod, &result, L"Initialize", "ss", L"corvane", kHandedURL))
		::ExitProcess(32);
	if (result.vt != VT_I2 || (s16)result.value != 1) ::ExitProcess(33);
	// Open refuses the path quietly: Invoke still succeeds, and the parent sees only the URL.
	if (!UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", L"C:\\Windows\\notepad.exe"))
		::ExitProcess(34);
	if (!UOleAutomation::Invoke(object, kOleDispatchMethod, nullptr, L"Open", "s", kHandedURL)) ::ExitProcess(35);
	UOleAutomation::Release(object);
	::CoUninitialize();
	::ExitProcess(30);
}

// The child is waited for on a worker thread so this thread can keep pumping messages;
// OleInitialize made it a single-threaded apartment, whose incoming calls are delivered through
// its message loop.
TEST_F(UOleServerTest, AnotherProcessHandsAURLToTheRunningClient)
{
	std::atomic<u32> code{0};
	std::atomic<bool> done{false};
	DWORD mainThread = ::GetCurrentThreadId();
	std::thread child([&] {
		code = RunChild("ole-protocol-client");
		// After done is set, the posted WM_NULL wakes the loop so it notices without waiting for
		// another message.
		done = true;
		::PostThreadMessageA(mainThread, WM_NULL, 0, 0);
	});
	bool finished = RunLoopUntil([&] { return done.load(); }, 2 * kTestPatience);	// beyond the child's own
	child.join();
	ASSERT_TRUE(finished);
	EXPECT_EQ(30u, code.load());
	UApplication::Process();
	// Only the URL Open was taken: one msg_OpenDocuments, then msg_OpenURL carrying the handed URL
	// unchanged.
	ASSERT_EQ((std::vector<u32>{msg_OpenDocuments}), messages.ids);
	EXPECT_EQ(nullptr, UApplication::GetDocumentToOpen());
	UApplication::Process();
	ASSERT_EQ(2u, messages.ids.size());
	EXPECT_EQ((u32)msg_OpenURL, messages.ids[1]);
	EXPECT_EQ("corvane://example.test:5500/Files/a%20b", messages.data[1]);
}

// Registered during static initialisation so RunChild can start this program in each named mode;
// the value itself is only there for that side effect.
[[maybe_unused]] const bool kChildModes = RegisterChildMode("ole-string-copies", RunStringCopiesChild) &&
	RegisterChildMode("unquoted-name", RunUnquotedNameChild) &&
	RegisterChildMode("ole-protocol-client", RunProtocolClientChild);

}
