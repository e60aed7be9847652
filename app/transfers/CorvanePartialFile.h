#pragma once
// Partial downloads: "<name>.cpf" beside the name they will take, of type 'CRft' and creator 'CRVC', holding the
// DATA bytes received so far; their resume record is the RFLT of that size.
#include "Base.h"

// Whether a partial download of the target exists: a folder itself, or a file's ".cpf" (not a folder), onto which
// the reference is then moved.
bool FindPartialFile(TFileSysRef ioRef, bool inIsFolder);
// Adds ".cpf" to a length-prefixed name; false, the name unchanged, when it would pass 255 bytes.
bool AddPartialSuffix(u8 *ioName);
// Takes an exact, case-sensitive ".cpf" off the end; false when there is none.
bool RemovePartialSuffix(u8 *ioName);
// Creates the partial file under the reference (which must not exist) and starts a new stream into it.
void StartPartialFile(TFileSysRef inRef);
// The size a listing gives the file of that name; false when it lists none (or the name as a folder).
bool FindListedFileSize(TFieldData inListing, const u8 *inName, u32 &outSize);
