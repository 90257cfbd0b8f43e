#include "Refusal.h"

#include <cerrno>
#include <iterator>
#include <utility>

// On Windows the file layer reports Linux's error numbers, which the names
// in the table below then stand for.
#include "LinuxErrorNumbers.h"

namespace mz {

namespace {

constexpr char kReadOnly[] = "файл только для чтения";
constexpr char kDirectory[] = "это папка, а не файл";

// Russian wording for the errors a user can meet while inspecting or while
// writing output; the rarer ones fall back to the platform's text. Some
// numbers exist only on some systems.
struct Wording {
    int error;
    const char* text;
};
const Wording kErrorWordings[] = {
    {ENOENT, "файл не найден"},
    {EACCES, "доступ запрещён"},
    {EPERM, "доступ запрещён"},
    {EISDIR, kDirectory},
    {ETXTBSY, "файл занят запущенной программой"},
    {ELOOP, "слишком много символических ссылок"},
    {ENAMETOOLONG, "слишком длинное имя файла"},
    {ENOTDIR, "часть пути не является папкой"},
    {ESPIPE, "у файла нет длины"},
    {ENXIO, "устройство или адрес недоступны"},
    {ENODEV, "нет такого устройства"},
#ifdef ENOTBLK
    {ENOTBLK, "требуется блочное устройство"},
#endif
#ifdef ENOMEDIUM
    {ENOMEDIUM, "в устройстве нет носителя"},
#endif
    {EROFS, "файловая система только для чтения"},
    {EBUSY, "файл или устройство заняты"},
    {EIO, "ошибка ввода-вывода устройства"},
    {EOVERFLOW, "файл слишком велик"},
    {EFBIG, "файл слишком велик"},
    {ENOSPC, "на устройстве не осталось места"},
#ifdef EDQUOT
    {EDQUOT, "превышена дисковая квота"},
#endif
    {EPIPE, "канал закрыт читающей стороной"},
    {EAGAIN, "ресурс временно недоступен"},
    {EINTR, "системный вызов прерван"},
    {ENOMEM, "недостаточно памяти"},
    {EMFILE, "процесс открыл слишком много файлов"},
    {ENFILE, "в системе открыто слишком много файлов"},
    {EBADF, "неверный дескриптор файла"},
    {EINVAL, "недопустимый аргумент"},
#ifdef ESTALE
    {ESTALE, "файл на сетевом диске больше недоступен"},
#endif
    {ETIMEDOUT, "время ожидания истекло"},
    {ENOLCK, "нет свободных блокировок"},
    {EOPNOTSUPP, "операция не поддерживается"},
    // What network, removable and encrypted file systems and failing disks
    // answer to an open or a read.
    {ENOTTY, "устройство не поддерживает эту операцию"},
    {EFAULT, "неверный адрес в памяти"},
    {ENOSYS, "функция не поддерживается системой"},
    {ECANCELED, "операция отменена"},
    {EDEADLK, "предотвращена взаимная блокировка"},
    {ERANGE, "значение вне допустимого диапазона"},
    {EILSEQ, "недопустимая последовательность байтов"},
    {ENOBUFS, "не хватает места в буфере"},
    {EBADMSG, "данные повреждены"},
    {ENODATA, "нет данных"},
    {EPROTO, "ошибка протокола"},
    {ENOLINK, "связь разорвана"},
    {ENOTCONN, "нет соединения с файловой системой"},
    {ECONNRESET, "соединение сброшено"},
    {ECONNREFUSED, "в соединении отказано"},
    {ECONNABORTED, "соединение прервано"},
    {ENETDOWN, "сеть не работает"},
    {ENETUNREACH, "сеть недоступна"},
    {ENETRESET, "сеть сбросила соединение"},
    {EHOSTDOWN, "узел сети выключен"},
    {EHOSTUNREACH, "узел сети недоступен"},
#ifdef ETIME
    {ETIME, "истёк таймер"},
#endif
#ifdef EREMOTEIO
    {EREMOTEIO, "ошибка ввода-вывода на удалённой стороне"},
#endif
#ifdef ECOMM
    {ECOMM, "ошибка связи при передаче"},
#endif
#ifdef EUCLEAN
    {EUCLEAN, "структура файловой системы повреждена"},
#endif
#ifdef ESHUTDOWN
    {ESHUTDOWN, "передача после отключения невозможна"},
#endif
#ifdef EMEDIUMTYPE
    {EMEDIUMTYPE, "неверный тип носителя"},
#endif
#ifdef EBADFD
    {EBADFD, "дескриптор файла в неверном состоянии"},
#endif
#ifdef ENOKEY
    {ENOKEY, "нет ключа для расшифровки файла"},
#endif
#ifdef EKEYEXPIRED
    {EKEYEXPIRED, "срок действия ключа истёк"},
#endif
#ifdef EKEYREVOKED
    {EKEYREVOKED, "ключ отозван"},
#endif
#ifdef EKEYREJECTED
    {EKEYREJECTED, "ключ отвергнут"},
#endif
};

// What each rule of ours says; in the order of Rule.
const char* const kRuleWordings[] = {
    nullptr,
    kReadOnly,
    kDirectory,
    "это именованный канал, а не файл",
    "это сокет, а не файл",
    "это символьное устройство, а не файл",
    "нет /proc, а открыть проверенный файл иначе система не даёт",
    "в имени файла есть нулевой байт",
};
static_assert(std::size(kRuleWordings) == kRuleCount, "one wording for each rule");

// Errors a reason words as a rule: whether the bit is missing or the whole
// file system is mounted read-only, the user can do the same about it.
struct ErrorAsRule {
    int error;
    Rule rule;
};
const ErrorAsRule kErrorsAsRules[] = {
    {EROFS, Rule::NoWriteBit},
};

const char* RuleWording(Rule rule) {
    return kRuleWordings[static_cast<std::size_t>(rule)];
}

} // namespace

const char* StageName(Stage stage) {
    static constexpr const char* kNames[] = {"open", "read", "length"};
    static_assert(std::size(kNames) == static_cast<std::size_t>(Stage::Length) + 1,
                  "a name for each stage");
    return kNames[static_cast<std::size_t>(stage)];
}

// Never the platform's own text, which is English (and "Success" for 0):
// the number, in Russian words, for whatever the table does not know.
std::string ErrorText(int error) {
    for (const Wording& wording : kErrorWordings)
        if (wording.error == error)
            return wording.text;
    return "неизвестная ошибка (номер " + std::to_string(error) + ")";
}

std::string Reason(const Cause& cause) {
    Rule rule = cause.rule;
    for (const ErrorAsRule& mapping : kErrorsAsRules)
        if (rule == Rule::None && mapping.error == cause.error)
            rule = mapping.rule;
    if (rule != Rule::None)
        return RuleWording(rule);
    if (cause.error == 0)
        return std::string();
    return ErrorText(cause.error);
}

Refusal RefusalAt(Stage stage, Cause cause, const std::string& path) {
    std::string message;
    switch (stage) {
    case Stage::Open:
        message = "ReadDosHeader.Ошибка открытия файла " + path;
        break;
    case Stage::Read:
        message = "ReadDosHeader.Ошибка чтения файла " + path;
        break;
    case Stage::Length:
        message =
            "Ошибка ввода-вывода " + std::to_string(cause.error) + " при обращении к файлу " + path;
        break;
    }
    return Refusal{stage, cause, std::move(message)};
}

FileIOError::FileIOError(Refusal refusal)
    : std::runtime_error(refusal.message), refusal_(std::move(refusal)) {}

} // namespace mz
