#include "UpgradeSQLServerDocument2024.h"

#include "kel/sqlidentifier.h"

#include <vector>

const CUpgradeDatabaseDocument2024::ColumnWords& CUpgradeSQLServerDocument2024::Words()
{
    static const ColumnWords words{"int", "bigint", "nvarchar", "bit", "datetime", ";"};
    return words;
}

void CUpgradeSQLServerDocument2024::CreateDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, false, Words());
}

void CUpgradeSQLServerDocument2024::CreateRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, false, Words());
}

void CUpgradeSQLServerDocument2024::CreateIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, false, Words());
}

void CUpgradeSQLServerDocument2024::CreateHDocumentMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Document, true, Words());
}

void CUpgradeSQLServerDocument2024::CreateHRevisionMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Revision, true, Words());
}

void CUpgradeSQLServerDocument2024::CreateHIterationMiddleTable(const std::string& middleTable)
{
    CreateMiddleTable(middleTable, Layout::Iteration, true, Words());
}

namespace {

// A file row reached through two links takes the values of one of them.
std::string FileTypeUpdate(const std::string& fileTable, const std::string& iterationTable,
                           const std::string& itrToFileTable, const std::vector<std::string>& join)
{
    const std::string target = CSqlIdentifier::Check(fileTable);
    return "UPDATE " + target + " SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM " + target +
           " f INNER JOIN " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile ON " + join[0] + " INNER JOIN " +
           CSqlIdentifier::Check(iterationTable) + " itr ON " + join[1];
}

// The name loses its file type only where it ends with "." + the type.
std::string RedlineUpdate(const std::string& redlineTable, const std::string& itrToFileTable,
                          const std::string& revToItrTable, const std::string& docToRevTable,
                          const std::string& documentTable, const std::vector<std::string>& join)
{
    const std::string target = CSqlIdentifier::Check(redlineTable);
    return "UPDATE " + target +
           " SET NAME=CASE WHEN len(doc.file_type) >0 and right(doc.name, len(doc.file_type)+1) = "
           "N'.'+doc.file_type THEN left(doc.Name, len(doc.Name)-len(doc.File_type)-1) ELSE  doc.name END + N'-'+ "
           "f.CREATOR+N'.red', FILE_TYPE=N'red' FROM " +
           target + " f INNER JOIN " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile ON " + join[0] +
           " INNER JOIN " + CSqlIdentifier::Check(revToItrTable) + " revToItr ON " + join[1] +
           " INNER JOIN " + CSqlIdentifier::Check(docToRevTable) + " docToRev ON " + join[2] +
           " INNER JOIN " + CSqlIdentifier::Check(documentTable) + " doc ON " + join[3];
}

}  // namespace

void CUpgradeSQLServerDocument2024::UpdateFileType(const std::string& fileTable, const std::string& iterationTable,
                                            const std::string& itrToFileTable)
{
    Execute(FileTypeUpdate(fileTable, iterationTable, itrToFileTable, FileTypeJoin(false)));
}

void CUpgradeSQLServerDocument2024::UpdateHFileType(const std::string& fileTable, const std::string& iterationTable,
                                             const std::string& itrToFileTable)
{
    Execute(FileTypeUpdate(fileTable, iterationTable, itrToFileTable, FileTypeJoin(true)));
}

void CUpgradeSQLServerDocument2024::UpdateRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                               const std::string& revToItrTable, const std::string& docToRevTable,
                                               const std::string& documentTable)
{
    Execute(RedlineUpdate(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable,
                          RedlineFileJoin(false)));
}

void CUpgradeSQLServerDocument2024::UpdateHRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                                const std::string& revToItrTable, const std::string& docToRevTable,
                                                const std::string& documentTable)
{
    Execute(RedlineUpdate(redlineTable, itrToFileTable, revToItrTable, docToRevTable, documentTable,
                          RedlineFileJoin(true)));
}

std::string CUpgradeSQLServerDocument2024::GetReleaseDatetimeSql()
{
    return ReleaseCase("itr.lastmodifydate");
}

std::string CUpgradeSQLServerDocument2024::GetReleaseDescriptionSql()
{
    return ReleaseCase("(CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
                       "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END)");
}
