/*
 * Spells the document SQL layer for SQL Server. Its updates name the target table after UPDATE and
 * again in FROM under the alias f, joining each link table with INNER JOIN ... ON one condition
 * from the shared join lists. Table names pass CSqlIdentifier::Check first.
 */
#include "UpgradeSQLServerDocument2024.h"

#include "kel/sqlidentifier.h"

#include <vector>

const CUpgradeDatabaseDocument2024::ColumnWords& CUpgradeSQLServerDocument2024::GetColumnWords()
{
    // Flags are bit and times datetime here; ";" ends each statement.
    static const ColumnWords words{"int", "bigint", "nvarchar", "bit", "datetime", ";"};
    return words;
}

// A file row reached through two links takes the values of one of them.
std::string CUpgradeSQLServerDocument2024::FileTypeUpdateSql(const std::string& fileTable,
                                                             const std::string& iterationTable,
                                                             const std::string& itrToFileTable, bool snapshot)
{
    const std::vector<std::string> join = FileTypeJoin(snapshot);
    const std::string target = CSqlIdentifier::Check(fileTable);
    // join[0] links the file to itrToFile and join[1] links itrToFile to the iteration, so
    // FileTypeJoin must yield at least two conditions in that order.
    return "UPDATE " + target + " SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM " + target +
           " f INNER JOIN " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile ON " + join[0] + " INNER JOIN " +
           CSqlIdentifier::Check(iterationTable) + " itr ON " + join[1];
}

// The name loses its file type only where it ends with "." + the type.
std::string CUpgradeSQLServerDocument2024::RedlineUpdateSql(const std::string& redlineTable,
                                                            const std::string& itrToFileTable,
                                                            const std::string& revToItrTable,
                                                            const std::string& docToRevTable,
                                                            const std::string& documentTable, bool snapshot)
{
    const std::vector<std::string> join = RedlineFileJoin(snapshot);
    const std::string target = CSqlIdentifier::Check(redlineTable);
    // The four conditions of RedlineFileJoin are used by position, one per joined table. Strings
    // join with "+" and lengths come from len, as in "plan.dwg" with "dwg" giving "plan-h.red".
    return "UPDATE " + target +
           " SET NAME=CASE WHEN len(doc.file_type) >0 and right(doc.name, len(doc.file_type)+1) = "
           "N'.'+doc.file_type THEN left(doc.Name, len(doc.Name)-len(doc.File_type)-1) ELSE  doc.name END + N'-'+ "
           "f.CREATOR+N'.red', FILE_TYPE=N'red' FROM " +
           target + " f INNER JOIN " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile ON " + join[0] +
           " INNER JOIN " + CSqlIdentifier::Check(revToItrTable) + " revToItr ON " + join[1] +
           " INNER JOIN " + CSqlIdentifier::Check(docToRevTable) + " docToRev ON " + join[2] +
           " INNER JOIN " + CSqlIdentifier::Check(documentTable) + " doc ON " + join[3];
}

std::string CUpgradeSQLServerDocument2024::GetReleaseDescriptionSql()
{
    // CHARINDEX returns 0 when there is no "[", and 1 when "[" comes first; both fall to NULL.
    return ReleaseCase("(CASE  WHEN CHARINDEX(N'[',itr.description)>1  THEN SUBSTRING(itr.description, 1, "
                       "CHARINDEX(N'[',itr.description)-1)  ELSE NULL END)");
}
