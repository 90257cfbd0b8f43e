#pragma once

// On Windows the file layer and mzdump give every error the number Linux
// gives it, so that a refusal's "errno" in JSON, and the number in a length
// error's message, are the same on both systems. The C library of mingw-w64
// numbers some errors otherwise (ETXTBSY is 139 there, 26 here) and lacks
// others (ENOTBLK, ENOMEDIUM, EDQUOT, ESTALE): after this header, in the
// files that word or report errors, each name stands for Linux's number.
// Nothing that reads the C library's own errno may include it.

#ifdef _WIN32

#include <cerrno>

#undef EPERM
#undef ENOENT
#undef EINTR
#undef EIO
#undef ENXIO
#undef EBADF
#undef EAGAIN
#undef ENOMEM
#undef EACCES
#undef ENOTBLK
#undef EBUSY
#undef ENODEV
#undef ENOTDIR
#undef EISDIR
#undef EINVAL
#undef ENFILE
#undef EMFILE
#undef ETXTBSY
#undef EFBIG
#undef ENOSPC
#undef ESPIPE
#undef EROFS
#undef EPIPE
#undef ENAMETOOLONG
#undef ENOLCK
#undef ELOOP
#undef EOVERFLOW
#undef EILSEQ
#undef EOPNOTSUPP
#undef ETIMEDOUT
#undef ESTALE
#undef EDQUOT
#undef ENOMEDIUM

#define EPERM 1
#define ENOENT 2
#define EINTR 4
#define EIO 5
#define ENXIO 6
#define EBADF 9
#define EAGAIN 11
#define ENOMEM 12
#define EACCES 13
#define ENOTBLK 15
#define EBUSY 16
#define ENODEV 19
#define ENOTDIR 20
#define EISDIR 21
#define EINVAL 22
#define ENFILE 23
#define EMFILE 24
#define ETXTBSY 26
#define EFBIG 27
#define ENOSPC 28
#define ESPIPE 29
#define EROFS 30
#define EPIPE 32
#define ENAMETOOLONG 36
#define ENOLCK 37
#define ELOOP 40
#define EOVERFLOW 75
#define EILSEQ 84
#define EOPNOTSUPP 95
#define ETIMEDOUT 110
#define ESTALE 116
#define EDQUOT 122
#define ENOMEDIUM 123

#endif
