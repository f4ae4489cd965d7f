#include "UpgradePGDocument2024.h"

#include "kel/sqlidentifier.h"

const CUpgradeDatabaseDocument2024::ColumnWords& CUpgradePGDocument2024::Words()
{
    static const ColumnWords words{"integer", "bigint", "varchar", "smallint", "timestamp", ";"};
    return words;
}

void CUpgradePGDocument2024::CreateDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, false, Words());
}

void CUpgradePGDocument2024::CreateRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, false, Words());
}

void CUpgradePGDocument2024::CreateIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, false, Words());
}

void CUpgradePGDocument2024::CreateHDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, true, Words());
}

void CUpgradePGDocument2024::CreateHRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, true, Words());
}

void CUpgradePGDocument2024::CreateHIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, true, Words());
}

namespace {

// A file row reached through two links takes the values of one of them.
std::string FileTypeUpdate(const std::string& fileTable, const std::string& iterationTable,
                           const std::string& itrToFileTable, const std::string& join)
{
    return "UPDATE " + CSqlIdentifier::Check(fileTable) +
           " f SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM " +
           CSqlIdentifier::Check(itrToFileTable) + " itrToFile, " + CSqlIdentifier::Check(iterationTable) +
           " itr WHERE " + join;
}

// The name loses its file type only where it ends with "." + the type.
std::string RedlineUpdate(const std::string& redlineTable, const std::string& itrToFileTable,
                          const std::string& revToItrTable, const std::string& docToRevTable,
                          const std::string& documentTable, const std::string& join)
{
    return "UPDATE " + CSqlIdentifier::Check(redlineTable) +
           " f SET NAME=CASE WHEN length(doc.file_type) >0 and right(doc.name, length(doc.file_type)+1) = "
           "N'.'||doc.file_type THEN left(doc.Name, (length(doc.Name)-length(doc.File_type)-1)) ELSE doc.name END "
           "|| N'-' || f.CREATOR || N'.red', FILE_TYPE=N'red' FROM " +
           CSqlIdentifier::Check(itrToFileTable) + " itrToFile," + CSqlIdentifier::Check(revToItrTable) +
           " revToItr," + CSqlIdentifier::Check(docToRevTable) + " docToRev," + CSqlIdentifier::Check(documentTable) +
           " doc  WHERE " + join;
}

}  // namespace

void CUpgradePGDocument2024::UpdateFileType(const std::string& fileTable, const std::string& iterationTable,
                                            const std::string& itrToFileTable)
{
    Execute(FileTypeUpdate(fileTable, iterationTable, itrToFileTable, AllOf(FileTypeJoin(false))));
}

void CUpgradePGDocument2024::UpdateHFileType(const std::string& fileTable, const std::string& iterationTable,
                                             const std::string& itrToFileTable)
{
    Execute(FileTypeUpdate(fileTable, iterationTable, itrToFileTable, AllOf(FileTypeJoin(true))));
}

void CUpgradePGDocument2024::UpdateRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                               const std::string& revToItrTable, const std::string& docToRevTable,
                                               const std::string& documentTable)
{
    Execute(RedlineUpdate(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable,
                          AllOf(RedlineFileJoin(false))));
}

void CUpgradePGDocument2024::UpdateHRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                                const std::string& revToItrTable, const std::string& docToRevTable,
                                                const std::string& documentTable)
{
    Execute(RedlineUpdate(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable,
                          AllOf(RedlineFileJoin(true))));
}

std::string CUpgradePGDocument2024::GetReleaseDatetimeSql()
{
    return ReleaseCase("itr.lastmodifydate");
}

std::string CUpgradePGDocument2024::GetReleaseDescriptionSql()
{
    return ReleaseCase("(CASE  WHEN POSITION('[' in itr.description)> 1  THEN SUBSTRING(itr.description, 1, "
                       "POSITION('[' in itr.description) - 1 ) ELSE NULL END) ");
}
