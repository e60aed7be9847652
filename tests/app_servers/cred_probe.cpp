// Looks up a secret in the user's credential store as any program of the user could: cred_probe TARGET EXPECTED
// answers 0 when the target holds exactly EXPECTED, 1 when it holds something else, 2 when it holds nothing;
// cred_probe --delete TARGET removes it. The secret itself is never printed.
#include "Win.h"
#include <wincred.h>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
	if (argc == 3 && std::string(argv[1]) == "--delete") {
		::CredDeleteA(argv[2], CRED_TYPE_GENERIC, 0);
		return 0;
	}
	if (argc != 3) {
		std::fprintf(stderr, "usage: cred_probe TARGET EXPECTED | cred_probe --delete TARGET\n");
		return 3;
	}
	PCREDENTIALA cred = nullptr;
	if (!::CredReadA(argv[1], CRED_TYPE_GENERIC, 0, &cred)) {
		std::printf("nothing under %s\n", argv[1]);
		return 2;
	}
	bool same = cred->CredentialBlobSize == std::strlen(argv[2]) &&
		std::memcmp(cred->CredentialBlob, argv[2], cred->CredentialBlobSize) == 0;
	std::printf("%lu bytes under %s, %s\n", (unsigned long)cred->CredentialBlobSize, argv[1],
		same ? "the expected secret" : "another secret");
	::CredFree(cred);
	return same ? 0 : 1;
}
