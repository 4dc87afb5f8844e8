/*
 * Reads a version stamp out of an ELF executable by walking its section headers. ElfFile learns
 * the word size and byte order from the identification bytes, then where the section table lies.
 * readFileVersion loads the section-name table, looks for the section with the stamp's name, and
 * checks the stamp's marker and text. findOnProgramSearchPath picks the file, and
 * programFileVersion joins the two.
 */
#include "about/FileVersion.h"

#include "about/VersionStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <elf.h>
#include <cstring>

namespace corvane {

namespace {

// Reads ELF fields of either byte order and either word size from a file, refusing every
// offset that points outside it.
class ElfFile
{
public:
    explicit ElfFile(QFile& file) : m_file(file) {}

    bool readHeader()
    {
        unsigned char ident[EI_NIDENT];
        if (!readAt(0, ident, sizeof ident)) return false;
        // Magic, class and byte order are checked before the full header is read, since every
        // later read depends on the last two.
        if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
        if (ident[EI_CLASS] != ELFCLASS32 && ident[EI_CLASS] != ELFCLASS64) return false;
        if (ident[EI_DATA] != ELFDATA2LSB && ident[EI_DATA] != ELFDATA2MSB) return false;
        m_wide = ident[EI_CLASS] == ELFCLASS64;
        m_little = ident[EI_DATA] == ELFDATA2LSB;
        if (!(m_wide ? readSectionTable<Elf64_Ehdr>() : readSectionTable<Elf32_Ehdr>()))
            return false;
        const quint64 wanted = m_wide ? sizeof(Elf64_Shdr) : sizeof(Elf32_Shdr);
        // Entries shorter than the section-header struct of this word size, an empty table, or a
        // name-table index past the count make the file unusable.
        return m_shoff != 0 && m_shentsize >= wanted && m_shnum > 0 && m_shstrndx < m_shnum;
    }

    struct Section
    {
        quint32 name = 0;
        quint32 type = 0;
        quint64 offset = 0;
        quint64 size = 0;
    };

    bool section(quint64 index, Section& out)
    {
        // The entry's offset is its index times the entry size from the table start; readAt
        // refuses the read when that lands outside the file.
        const quint64 at = m_shoff + index * m_shentsize;
        return m_wide ? readSection<Elf64_Shdr>(at, out) : readSection<Elf32_Shdr>(at, out);
    }

    // The contents of a section, at most `limit` bytes of it.
    QByteArray contents(const Section& s, quint64 limit)
    {
        if (s.type == SHT_NOBITS) return {};
        const quint64 size = qMin(s.size, limit);
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (!readAt(s.offset, bytes.data(), size)) return {};
        return bytes;
    }

    quint64 sectionCount() const { return m_shnum; }
    quint64 namesIndex() const { return m_shstrndx; }

private:
    // Where the section table lies, from a file header of either word size.
    template <class Header>
    bool readSectionTable()
    {
        Header h;
        if (!readAt(0, &h, sizeof h)) return false;
        m_shoff = word(h.e_shoff);
        m_shentsize = word(h.e_shentsize);
        m_shnum = word(h.e_shnum);
        m_shstrndx = word(h.e_shstrndx);
        return true;
    }

    template <class SectionHeader>
    bool readSection(quint64 at, Section& out)
    {
        SectionHeader s;
        if (!readAt(at, &s, sizeof s)) return false;
        out = {word(s.sh_name), word(s.sh_type), word(s.sh_offset), word(s.sh_size)};
        return true;
    }

    template<typename T>
    T word(T value) const
    {
        return m_little ? qFromLittleEndian(value) : qFromBigEndian(value);
    }

    bool readAt(quint64 offset, void* into, quint64 size)
    {
        const quint64 fileSize = quint64(m_file.size());
        // Written as a subtraction so that offset plus size cannot wrap: with a 1000-byte file,
        // offset 990 and size 16 fail because 16 > 10.
        if (offset > fileSize || size > fileSize - offset) return false;
        if (!m_file.seek(qint64(offset))) return false;
        return m_file.read(static_cast<char*>(into), qint64(size)) == qint64(size);
    }

    QFile& m_file;
    bool m_wide = true;
    bool m_little = true;
    quint64 m_shoff = 0;
    quint64 m_shentsize = 0;
    quint64 m_shnum = 0;
    quint64 m_shstrndx = 0;
};

// A version is dotted numbers, as the build writes it; anything else is not shown.
bool plausibleVersion(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 64) return false;
    for (const char c : text)
        if (!(c >= '0' && c <= '9') && c != '.') return false;
    return true;
}

} // namespace

QString readFileVersion(const QString& executable)
{
    QFile file(executable);
    if (executable.isEmpty() || !QFileInfo(executable).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    ElfFile elf(file);
    if (!elf.readHeader()) return {};

    ElfFile::Section names;
    if (!elf.section(elf.namesIndex(), names)) return {};
    // The name table is read up to 1 MiB; sections whose name offsets fall beyond what was read
    // are skipped below.
    const QByteArray nameTable = elf.contents(names, 1 << 20);
    const QByteArray wantedName(VersionStampSection);
    const QByteArray marker(VersionStampMarker);

    for (quint64 i = 0; i < elf.sectionCount(); ++i) {
        ElfFile::Section s;
        if (!elf.section(i, s)) return {};
        if (s.name >= quint64(nameTable.size())) continue;
        const char* name = nameTable.constData() + s.name;
        // qstrnlen bounds the name by the bytes left in the table, so a name without its
        // terminating zero stops at the table's end.
        const qsizetype room = nameTable.size() - qsizetype(s.name);
        if (QByteArray(name, qstrnlen(name, size_t(room))) != wantedName) continue;

        // The first section with the wanted name decides: a missing marker, no zero within the
        // first 256 bytes, or a non-version text gives an empty result instead of searching
        // further.
        QByteArray stamp = elf.contents(s, 256);
        if (!stamp.startsWith(marker)) return {};
        stamp = stamp.mid(marker.size());
        const qsizetype end = stamp.indexOf('\0');
        if (end < 0) return {};
        stamp.truncate(end);
        return plausibleVersion(stamp) ? QString::fromLatin1(stamp) : QString();
    }
    return {};
}

QString findOnProgramSearchPath(const QString& name)
{
    QStringList folders{QCoreApplication::applicationDirPath(), QDir::currentPath()};
    const QString path = qEnvironmentVariable("PATH");
    // PATH is split on colons, and empty entries are dropped.
    for (const QString& folder : path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders.append(folder);
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    return {};
}

QString programFileVersion(const QString& name)
{
    return readFileVersion(findOnProgramSearchPath(name));
}

} // namespace corvane
