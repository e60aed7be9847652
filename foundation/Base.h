#pragma once
// The framework's integer types and opaque object types. Includes nothing of ours.
#include <cstddef>
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

typedef struct TPtrObj *TPtr;
typedef struct THdlObj *THdl;
typedef struct TMessageSysObj *TMessageSys;
typedef struct TTimerObj *TTimer;
typedef struct TFileSysRefObj *TFileSysRef;
typedef struct TWindowObj *TWindow;
typedef struct TImageObj *TImage;
typedef struct TFontDescObj *TFontDesc;
typedef struct TRegionObj *TRegion;
typedef struct TTransportObj *TTransport;
typedef struct TRegularTransportObj *TRegularTransport;
typedef struct TTransactObj *TTransact;
typedef struct TTransactSessionObj *TTransactSession;
typedef struct TFieldDataObj *TFieldData;
typedef struct THttpTransactObj *THttpTransact;
typedef struct TDragObj *TDrag;
typedef struct TIconObj *TIcon;
typedef struct TRezObj *TRez;
typedef struct TOleDispatchObj *TOleDispatch;
typedef struct TExternalAppObj *TExternalApp;
typedef struct TSoundOutputObj *TSoundOutput;

// A message procedure: (context, object, message id, data, data size). The data lives only during the call.
typedef void (*TMessageProc)(void *inContext, void *inObject, u32 inMsg, const void *inData, u32 inDataSize);
