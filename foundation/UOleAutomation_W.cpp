/*
 * Windows side of OLE automation. As a client it makes objects by ProgID or class id and calls
 * members by name, turning a format string and variable arguments into the system's argument array
 * and copying by-reference variants back. As a server it builds, at run time, a two-method
 * dispatch interface over a plain function table. It wraps that interface in the system's standard
 * dispatch object behind one shared outer object, then registers a class factory and an active
 * object. _InitOleAutomationServer sets all this up and writes the registry keys;
 * _UninitOleAutomationServer takes it down in reverse.
 */
#include "UOleAutomation.h"
#include "Win.h"
#include "URegistry_W.h"
#include "UFileSys.h"
#include <ole2.h>
#include <oleauto.h>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <string>

namespace {

// GUID and SGUID are copied into each other with memcpy, which needs equal sizes.
static_assert(sizeof(GUID) == sizeof(SGUID), "a class identifier is a GUID");

// The handler's own table, called by the standard dispatch object by table index.
struct SProtocolHandlerTable {
	// The member order is the description's table index: Initialize 0, Open 1, as
	// FillInterfaceData sets.
	SHORT(STDMETHODCALLTYPE *Initialize)(void *inThis, BSTR inProtocol, BSTR inUrl);
	void(STDMETHODCALLTYPE *Open)(void *inThis, BSTR inUrl);
};

// The one outer object that clients receive: it answers IUnknown itself and passes IDispatch
// requests to the standard dispatch object it owns, which calls the handler table.
class _DIProtocolUnknown final : public IUnknown {
public:
	const SProtocolHandlerTable *mHandlerTable;
	ULONG mRefCount = 0;
	IUnknown *mStdDispatch = nullptr;

	explicit _DIProtocolUnknown(const SProtocolHandlerTable *inTable) : mHandlerTable(inTable) {}
	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inIID, void **outObject) override;
	ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefCount; }
	ULONG STDMETHODCALLTYPE Release() override;
};

class _DIProtocolClassFactory final : public IClassFactory {
public:
	ULONG mRefCount = 0;

	HRESULT STDMETHODCALLTYPE QueryInterface(REFIID inIID, void **outObject) override;
	ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefCount; }
	ULONG STDMETHODCALLTYPE Release() override;
	HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *inOuter, REFIID inIID, void **outObject) override;
	HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// Each global holds one reference of its own; Release clears the global when the count reaches
// zero.
_DIProtocolUnknown *gProtocolUnknown = nullptr;
_DIProtocolClassFactory *gProtocolClassFactory = nullptr;
DWORD gRegisterFactory = 0;
DWORD gRegisterUnknown = 0;

wchar_t kInitializeName[] = L"Initialize";
wchar_t kOpenName[] = L"Open";
wchar_t kProtocolParam[] = L"pProtocol";
wchar_t kUrlParam[] = L"pUrl";
PARAMDATA gInitializeParams[] = {{kProtocolParam, VT_BSTR}, {kUrlParam, VT_BSTR}};
PARAMDATA gOpenParams[] = {{kUrlParam, VT_BSTR}};
METHODDATA gMethodData[2];
INTERFACEDATA gInterfaceData;

const char *gServerPathOverride = nullptr;

// Converts without best-fit substitutes, so any character the ANSI code page lacks sets
// usedDefault and marks the result inexact. A text longer than inMaxSize makes WideCharToMultiByte
// return 0, also inexact: a 300-character URL into a 256-byte buffer is refused, not cut. An empty
// text returns 0 and stays exact. The output has no terminating NUL.
u32 BSTRToANSI(BSTR inText, char *outText, u32 inMaxSize, bool &outExact)
{
	outExact = true;
	UINT length = ::SysStringLen(inText);
	if (length == 0) return 0;
	BOOL usedDefault = FALSE;
	int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, inText, (int)length, outText, (int)inMaxSize, nullptr,
		&usedDefault);
	outExact = n > 0 && !usedDefault;
	return n > 0 ? (u32)n : 0;
}

SHORT STDMETHODCALLTYPE ProtocolInitialize(void *, BSTR inProtocol, BSTR inUrl)
{
	if (!inProtocol || !inUrl) return 0;
	char name[kProtocolNameMaxSize];
	bool exact;
	u32 size = BSTRToANSI(inProtocol, name, sizeof(name), exact);
	// Only a protocol name converted exactly is compared; inUrl is only checked for null.
	return exact ? _ProtocolInitialize(name, size) : 0;
}

void STDMETHODCALLTYPE ProtocolOpen(void *, BSTR inUrl)
{
	if (!inUrl) return;
	// A URL cut to fit, or changed by the code page, would be another URL: it is refused whole.
	char url[kProtocolURLMaxSize];
	bool exact;
	u32 size = BSTRToANSI(inUrl, url, sizeof(url), exact);
	if (!exact) return;
	// No C++ exception may leave through the system's dispatch code, so any from the open is
	// dropped.
	try {
		_ProtocolOpen(url, size);
	} catch (...) {
	}
}

const SProtocolHandlerTable kProtocolHandlerTable = {ProtocolInitialize, ProtocolOpen};

HRESULT _DIProtocolUnknown::QueryInterface(REFIID inIID, void **outObject)
{
	if (!outObject) return E_POINTER;
	*outObject = nullptr;
	if (::IsEqualIID(inIID, IID_IUnknown)) {
		*outObject = static_cast<IUnknown *>(this);
		AddRef();
		return S_OK;
	}
	if (::IsEqualIID(inIID, IID_IDispatch) && mStdDispatch) return mStdDispatch->QueryInterface(inIID, outObject);
	return E_NOINTERFACE;
}

ULONG _DIProtocolUnknown::Release()
{
	ULONG count = --mRefCount;
	if (count) return count;
	// Clearing the global makes later CreateInstance calls return E_UNEXPECTED instead of reaching
	// a freed object.
	if (gProtocolUnknown == this) gProtocolUnknown = nullptr;
	if (mStdDispatch) mStdDispatch->Release();
	delete this;
	return 0;
}

HRESULT _DIProtocolClassFactory::QueryInterface(REFIID inIID, void **outObject)
{
	if (!outObject) return E_POINTER;
	*outObject = nullptr;
	if (!::IsEqualIID(inIID, IID_IUnknown) && !::IsEqualIID(inIID, IID_IClassFactory)) return E_NOINTERFACE;
	*outObject = static_cast<IClassFactory *>(this);
	AddRef();
	return S_OK;
}

ULONG _DIProtocolClassFactory::Release()
{
	ULONG count = --mRefCount;
	if (count) return count;
	if (gProtocolClassFactory == this) gProtocolClassFactory = nullptr;
	delete this;
	return 0;
}

HRESULT _DIProtocolClassFactory::CreateInstance(IUnknown *inOuter, REFIID inIID, void **outObject)
{
	if (!outObject) return E_POINTER;
	*outObject = nullptr;
	if (inOuter) return CLASS_E_NOAGGREGATION;
	// Every client gets the one shared object, not a new instance; before init or after uninit
	// there is none.
	if (!gProtocolUnknown) return E_UNEXPECTED;
	return gProtocolUnknown->QueryInterface(inIID, outObject);
}

void FillInterfaceData()
{
	// Fields: name, parameters, dispatch id, table index, calling convention, argument count,
	// flags, return type. Open is dispatch id 2 at table index 1 with one string. Initialize is id
	// 1 at index 0, with two strings and a 16-bit result.
	gMethodData[0] = {kOpenName, gOpenParams, 2, 1, CC_STDCALL, 1, DISPATCH_METHOD, VT_EMPTY};
	gMethodData[1] = {kInitializeName, gInitializeParams, 1, 0, CC_STDCALL, 2, DISPATCH_METHOD, VT_I2};
	gInterfaceData.pmethdata = gMethodData;
	gInterfaceData.cMembers = 2;
}

// The standard dispatch object calls through the interface's description; where the system makes a class
// description of it, the interface is the one it implements.
ITypeInfo *InterfaceTypeInfo(ITypeInfo *inTypeInfo)
{
	// Returns a referenced description that the caller releases, or null.
	TYPEATTR *attr = nullptr;
	if (FAILED(inTypeInfo->GetTypeAttr(&attr))) return nullptr;
	bool isClass = attr->typekind == TKIND_COCLASS;
	inTypeInfo->ReleaseTypeAttr(attr);
	if (!isClass) {
		inTypeInfo->AddRef();
		return inTypeInfo;
	}
	HREFTYPE ref;
	ITypeInfo *result = nullptr;
	if (FAILED(inTypeInfo->GetRefTypeOfImplType(0, &ref)) || FAILED(inTypeInfo->GetRefTypeInfo(ref, &result)))
		return nullptr;
	return result;
}

_DIProtocolUnknown *NewProtocolUnknown()
{
	_DIProtocolUnknown *object = new (std::nothrow) _DIProtocolUnknown(&kProtocolHandlerTable);
	if (!object) return nullptr;
	// The object starts with one reference, the one returned; on failure Release drops it and
	// deletes the object.
	object->AddRef();
	ITypeInfo *typeInfo = nullptr;
	HRESULT result = ::CreateDispTypeInfo(&gInterfaceData, LOCALE_SYSTEM_DEFAULT, &typeInfo);
	ITypeInfo *interfaceInfo = SUCCEEDED(result) ? InterfaceTypeInfo(typeInfo) : nullptr;
	if (interfaceInfo)
		result = ::CreateStdDispatch(object, (void *)&object->mHandlerTable, interfaceInfo, &object->mStdDispatch);
	if (interfaceInfo) interfaceInfo->Release();
	if (typeInfo) typeInfo->Release();
	if (!interfaceInfo || FAILED(result)) {
		object->mStdDispatch = nullptr;
		object->Release();
		return nullptr;
	}
	return object;
}

std::string ServerPath()
{
	if (gServerPathOverride) return gServerPathOverride;
	char path[2048];
	// The returned length sets the string's size; a length of 0 gives an empty path, which makes
	// registering and checking fail.
	return std::string(path, _FSGetModulePath(path, sizeof(path)));
}

// The local server's value is started as a command line: quoted, so a path with blanks stays one program name.
std::string ServerValue(bool inLocalServer)
{
	std::string path = ServerPath();
	if (path.empty()) return path;
	return inLocalServer ? "\"" + path + "\"" : path;
}

struct SRegValue {
	std::string key;
	std::string value;
};

// Lays out the five default values to write or check. The ProgID key names itself, and its CLSID
// subkey holds the class id. The class key names the ProgID. Its server subkey holds the quoted
// program path for a local server, or the bare path in-process. Its ProgID subkey names the ProgID
// again.
bool ServerLayout(const char *inClassID, const char *inProgID, bool inLocalServer, SRegValue outLayout[5])
{
	if (!inClassID || !inProgID || !*inClassID || !*inProgID) return false;
	std::string server = ServerValue(inLocalServer);
	if (server.empty()) return false;
	std::string classKey = std::string("CLSID\\") + inClassID;
	outLayout[0] = {inProgID, inProgID};
	outLayout[1] = {std::string(inProgID) + "\\CLSID", inClassID};
	outLayout[2] = {classKey, inProgID};
	outLayout[3] = {classKey + (inLocalServer ? "\\LocalServer32" : "\\InprocServer32"), server};
	outLayout[4] = {classKey + "\\ProgID", inProgID};
	return true;
}

bool WriteDefaultValue(const SRegValue &inValue)
{
	StRegKey key;
	return key.Create(HKEY_CLASSES_ROOT, inValue.key.c_str(), KEY_SET_VALUE) &&
		_RegWriteString(key, nullptr, inValue.value.c_str());
}

// Byte for byte, the terminating NUL included: a value with anything after its text is not ours.
bool HasDefaultValue(const SRegValue &inValue)
{
	StRegKey key;
	if (!key.Open(HKEY_CLASSES_ROOT, inValue.key.c_str(), KEY_QUERY_VALUE)) return false;
	// A value longer than this buffer makes the query fail with ERROR_MORE_DATA, so it counts as
	// not ours.
	char data[2100];
	DWORD type = 0, size = sizeof(data);
	LONG result = ::RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE *)data, &size);
	return result == ERROR_SUCCESS && type == REG_SZ && size == inValue.value.size() + 1 &&
		std::memcmp(data, inValue.value.c_str(), size) == 0;
}

VARTYPE FormatType(char inLetter)
{
	switch (inLetter) {
	case 'i': return VT_I2;
	case 'I': return VT_I4;
	case 'r': return VT_R4;
	case 'R': return VT_R8;
	case 'c': return VT_CY;
	case 'd': return VT_DATE;
	case 's': return VT_BSTR;
	case 'D': return VT_DISPATCH;
	case 'e': return VT_ERROR;
	case 'b': return VT_BOOL;
	case 'v': return VT_VARIANT;
	case 'U': return VT_UNKNOWN;
	}
	return VT_EMPTY;
}

// A system variant is wider than 16 bytes on Win64; only a record needs the extra room.
bool FitsOleVariant(const VARIANT &inVariant)
{
	// Other types keep their value within the first 16 bytes: the type, six reserved bytes and one
	// 8-byte field.
	return sizeof(VARIANT) == sizeof(SOleVariant) || V_VT(&inVariant) != VT_RECORD;
}

// Moves the variant's contents to the caller bit for bit, so any string or interface it holds is
// now the caller's to free with ClearVariant. A record, which needs the wider layout, is freed
// here and the caller gets an empty variant.
void ToOleVariant(VARIANT &ioVariant, SOleVariant &outVariant)
{
	outVariant = SOleVariant();
	if (!FitsOleVariant(ioVariant)) {
		::VariantClear(&ioVariant);
		return;
	}
	std::memcpy(&outVariant, &ioVariant, sizeof(outVariant));
}

void FromOleVariant(const SOleVariant &inVariant, VARIANT &outVariant)
{
	std::memset(&outVariant, 0, sizeof(outVariant));
	std::memcpy(&outVariant, &inVariant, sizeof(inVariant));
}

struct SInvokeArgs {
	u32 count;
	std::unique_ptr<VARIANT[]> slots;
	std::unique_ptr<VARIANT[]> byRefVariants;	// '&v': the system may write a whole variant
	std::unique_ptr<SOleVariant *[]> callerVariants;
	std::unique_ptr<bool[]> madeStrings;	// only the copies made here are freed, never a caller's variant

	explicit SInvokeArgs(u32 inCount)
		: count(inCount), slots(new VARIANT[inCount]()), byRefVariants(new VARIANT[inCount]()),
		  callerVariants(new SOleVariant *[inCount]()), madeStrings(new bool[inCount]()) {}
	~SInvokeArgs()
	{
		// Only BSTRs made by FillByValue are freed; interface pointers and variants passed by
		// value stay the caller's.
		for (u32 i = 0; i < count; i++)
			if (madeStrings[i]) ::SysFreeString(V_BSTR(&slots[i]));
	}
	void CopyBack()
	{
		// Runs after the call even when it failed, handing each '&v' variant back to the caller,
		// who then owns its contents.
		for (u32 i = 0; i < count; i++)
			if (callerVariants[i]) ToOleVariant(byRefVariants[i], *callerVariants[i]);
	}
};

void FillByReference(SInvokeArgs &ioArgs, u32 inSlot, char inLetter, void *inPointer)
{
	VARIANT &slot = ioArgs.slots[inSlot];
	V_VT(&slot) = FormatType(inLetter) | VT_BYREF;
	if (inLetter == 'v') {
		ioArgs.callerVariants[inSlot] = (SOleVariant *)inPointer;
		// A null pointer leaves the slot's variant empty, and nothing is copied back.
		if (inPointer) FromOleVariant(*(SOleVariant *)inPointer, ioArgs.byRefVariants[inSlot]);
		V_VARIANTREF(&slot) = &ioArgs.byRefVariants[inSlot];
		return;
	}
	if (inLetter == 'b' && inPointer) *(VARIANT_BOOL *)inPointer = VARIANT_FALSE;
	V_BYREF(&slot) = inPointer;
}

// False when a string cannot be copied.
bool FillByValue(VARIANT &outSlot, char inLetter, va_list &ioArgs)
{
	switch (inLetter) {
	// Variadic arguments arrive promoted, so short and bool values are read as int.
	case 'i': V_I2(&outSlot) = (SHORT)va_arg(ioArgs, int); break;
	case 'I': V_I4(&outSlot) = (LONG)va_arg(ioArgs, int); break;
	case 'r': V_R4(&outSlot) = (FLOAT)va_arg(ioArgs, double); break;	// a float arrives promoted
	case 'R': V_R8(&outSlot) = va_arg(ioArgs, double); break;
	case 'c': V_CY(&outSlot).int64 = va_arg(ioArgs, s64); break;
	case 'd': V_DATE(&outSlot) = va_arg(ioArgs, double); break;
	case 'D': V_DISPATCH(&outSlot) = (IDispatch *)va_arg(ioArgs, void *); break;
	case 'e': V_ERROR(&outSlot) = (SCODE)va_arg(ioArgs, int); break;
	case 'b': V_BOOL(&outSlot) = va_arg(ioArgs, int) ? VARIANT_TRUE : VARIANT_FALSE; break;
	case 'U': V_UNKNOWN(&outSlot) = (IUnknown *)va_arg(ioArgs, void *); break;
	// Returns early because FromOleVariant already set the type, which the line after the switch
	// would overwrite.
	case 'v': FromOleVariant(va_arg(ioArgs, SOleVariant), outSlot); return true;
	case 's': {
		const wchar_t *text = va_arg(ioArgs, const wchar_t *);
		BSTR copy = text ? ::SysAllocString(text) : nullptr;
		// A failed copy of a non-null string fails the whole call; strings made earlier are freed
		// by the args' destructor.
		if (text && !copy) return false;
		V_BSTR(&outSlot) = copy;
		break;
	}
	}
	V_VT(&outSlot) = FormatType(inLetter);
	return true;
}

bool FillArgs(SInvokeArgs &ioArgs, const char *inFormat, va_list &ioList)
{
	const char *p = inFormat;
	for (u32 n = 0; n < ioArgs.count; n++, p++) {
		// DISPPARAMS holds arguments last to first. With format "I&R", count is 2: 'I' fills slot
		// 1, and '&R' fills slot 0 with a pointer to a double.
		u32 slot = ioArgs.count - 1 - n;	// the first letter fills the last slot
		if (*p == '&') {
			p++;
			FillByReference(ioArgs, slot, *p, va_arg(ioList, void *));
		} else {
			if (!FillByValue(ioArgs.slots[slot], *p, ioList)) return false;
			ioArgs.madeStrings[slot] = *p == 's';
		}
	}
	return true;
}

}

bool UOleAutomation::CreateObject(const wchar_t *inProgID, TOleDispatch &outDispatch)
{
	outDispatch = nullptr;
	CLSID classID;
	if (!inProgID || FAILED(::CLSIDFromProgID(inProgID, &classID))) return false;
	SGUID guid;
	std::memcpy(&guid, &classID, sizeof(guid));
	return CreateObject(guid, outDispatch);
}

bool UOleAutomation::CreateObject(const SGUID &inClassID, TOleDispatch &outDispatch)
{
	outDispatch = nullptr;
	CLSID classID;
	std::memcpy(&classID, &inClassID, sizeof(classID));
	IUnknown *unknown = nullptr;
	if (FAILED(::CoCreateInstance(classID, nullptr, CLSCTX_LOCAL_SERVER | CLSCTX_INPROC_SERVER, IID_IUnknown,
		(void **)&unknown)) || !unknown)
		return false;
	IDispatch *dispatch = nullptr;
	HRESULT result = unknown->QueryInterface(IID_IDispatch, (void **)&dispatch);
	unknown->Release();
	if (FAILED(result) || !dispatch) return false;
	outDispatch = (TOleDispatch)dispatch;
	return true;
}

void UOleAutomation::Release(TOleDispatch inDispatch)
{
	if (inDispatch) ((IDispatch *)inDispatch)->Release();
}

bool UOleAutomation::Invoke(TOleDispatch inDispatch, u16 inFlags, SOleVariant *outResult, const wchar_t *inName,
	const char *inFormat, ...)
{
	if (outResult) *outResult = SOleVariant();
	IDispatch *dispatch = (IDispatch *)inDispatch;
	if (!dispatch || !inName) return false;
	LPOLESTR name = const_cast<LPOLESTR>(inName);
	DISPID member;
	if (FAILED(dispatch->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &member))) return false;
	// The count stops at the first character that is not a format letter, so trailing text in
	// inFormat is ignored.
	u32 count = _CountInvokeArgs(inFormat);
	bool put = (inFlags & kOleDispatchPropertyPut) != 0;
	// A property put passes its value as one named argument with DISPID_PROPERTYPUT, so it needs
	// at least one argument.
	if (put && count == 0) return false;

	std::unique_ptr<SInvokeArgs> args;
	try {
		args.reset(new SInvokeArgs(count));
	} catch (...) {
		return false;
	}
	va_list list;
	va_start(list, inFormat);
	bool filled = FillArgs(*args, inFormat, list);
	va_end(list);
	if (!filled) return false;

	DISPID putID = DISPID_PROPERTYPUT;
	DISPPARAMS params = {args->slots.get(), put ? &putID : nullptr, count, put ? 1u : 0u};
	VARIANT result;
	::VariantInit(&result);
	HRESULT hr = dispatch->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, inFlags, &params,
		outResult ? &result : nullptr, nullptr, nullptr);
	args->CopyBack();
	if (outResult) ToOleVariant(result, *outResult);
	return SUCCEEDED(hr);
}

void UOleAutomation::ClearVariant(SOleVariant &ioVariant)
{
	VARIANT variant;
	// VariantClear frees the string, drops the interface reference or clears whatever the type
	// holds; the caller's copy is then zeroed so it cannot be freed twice.
	FromOleVariant(ioVariant, variant);
	::VariantClear(&variant);
	ioVariant = SOleVariant();
}

bool UOleAutomation::RegisterServer(const char *inClassID, const char *inProgID, bool inLocalServer)
{
	SRegValue layout[5];
	if (!ServerLayout(inClassID, inProgID, inLocalServer, layout)) return false;
	for (const SRegValue &value : layout)
		if (!WriteDefaultValue(value)) return false;
	return true;
}

bool UOleAutomation::IsRegisteredServer(const char *inClassID, const char *inProgID, bool inLocalServer)
{
	SRegValue layout[5];
	if (!ServerLayout(inClassID, inProgID, inLocalServer, layout)) return false;
	for (const SRegValue &value : layout)
		if (!HasDefaultValue(value)) return false;
	return true;
}

void _SetOleServerPath(const char *inPath)
{
	gServerPathOverride = inPath;
}

bool _InitOleAutomationServer()
{
	// Fails when no ProgID is configured or the server already runs.
	if (!gProgID_Protocol_Handler || gProtocolUnknown) return false;
	// Must come before NewProtocolUnknown, whose CreateDispTypeInfo reads the interface data.
	FillInterfaceData();
	gProtocolUnknown = NewProtocolUnknown();
	if (!gProtocolUnknown) return false;
	gProtocolClassFactory = new (std::nothrow) _DIProtocolClassFactory;
	if (!gProtocolClassFactory) {
		_UninitOleAutomationServer();
		return false;
	}
	gProtocolClassFactory->AddRef();
	CLSID classID;
	std::memcpy(&classID, &_CLSID_PROTOCOL_HANDLER, sizeof(classID));
	DWORD cookie = 0;
	// With REGCLS_MULTIPLEUSE, one registration serves every client until it is revoked.
	bool registered = SUCCEEDED(::CoRegisterClassObject(classID, gProtocolClassFactory, CLSCTX_LOCAL_SERVER,
		REGCLS_MULTIPLEUSE, &cookie));
	gRegisterFactory = registered ? cookie : 0;
	cookie = 0;
	// The active object is registered only if the factory registered. Being strong, it keeps a
	// reference in the running-object table until revoked.
	registered = registered && SUCCEEDED(::RegisterActiveObject(gProtocolUnknown, classID, ACTIVEOBJECT_STRONG, &cookie));
	gRegisterUnknown = registered ? cookie : 0;
	// Either failure revokes whatever did register and drops both objects.
	if (!registered) {
		_UninitOleAutomationServer();
		return false;
	}
	// Registry values are written only when any of the five differ; a failed write does not fail
	// start-up.
	if (!UOleAutomation::IsRegisteredServer(gClsid_Protocol_Handler, gProgID_Protocol_Handler, true))
		UOleAutomation::RegisterServer(gClsid_Protocol_Handler, gProgID_Protocol_Handler, true);
	return true;
}

void _UninitOleAutomationServer()
{
	// Revokes first, so the system lets go of its references before ours are dropped. Each Release
	// clears its global at zero, and the nulling below covers objects that others still hold.
	if (gRegisterUnknown) ::RevokeActiveObject(gRegisterUnknown, nullptr);
	if (gRegisterFactory) ::CoRevokeClassObject(gRegisterFactory);
	gRegisterUnknown = gRegisterFactory = 0;
	if (gProtocolUnknown) gProtocolUnknown->Release();
	if (gProtocolClassFactory) gProtocolClassFactory->Release();
	gProtocolUnknown = nullptr;
	gProtocolClassFactory = nullptr;
}
