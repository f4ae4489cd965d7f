/*
 * Spells the document SQL layer for PostgreSQL: the column type words, the two file updates as
 * UPDATE ... FROM with the join conditions from FileTypeJoin and RedlineFileJoin combined by
 * AllOf, and the release-description expression. Every table name passes CSqlIdentifier::Check
 * before it is spliced in.
 */
#include "UpgradePGDocument2024.h"

#include "kel/sqlidentifier.h"

const CUpgradeDatabaseDocument2024::ColumnWords& CUpgradePGDocument2024::GetColumnWords()
{
    // The last word is the statement terminator, ";" here where the Oracle layer leaves it empty.
    static const ColumnWords words{"integer", "bigint", "varchar", "smallint", "timestamp", ";"};
    return words;
}

// A file row reached through two links takes the values of one of them.
std::string CUpgradePGDocument2024::FileTypeUpdateSql(const std::string& fileTable,
                                                      const std::string& iterationTable,
                                                      const std::string& itrToFileTable, bool snapshot)
{
    return "UPDATE " + CSqlIdentifier::Check(fileTable) +
           " f SET FILE_TYPE=itr.FILE_TYPE, FILE_TYPE_NUMBER=itr.FILE_TYPE_NUMBER FROM " +
           CSqlIdentifier::Check(itrToFileTable) + " itrToFile, " + CSqlIdentifier::Check(iterationTable) +
           " itr WHERE " + AllOf(FileTypeJoin(snapshot));
}

// The name loses its file type only where it ends with "." + the type.
std::string CUpgradePGDocument2024::RedlineUpdateSql(const std::string& redlineTable,
                                                     const std::string& itrToFileTable,
                                                     const std::string& revToItrTable,
                                                     const std::string& docToRevTable,
                                                     const std::string& documentTable, bool snapshot)
{
    // Worked example: name "plan.dwg", file type "dwg", creator "h": right gives ".dwg", which
    // matches, and left keeps 8-3-1=4 characters, giving "plan-h.red". An empty file type keeps
    // the whole name.
    return "UPDATE " + CSqlIdentifier::Check(redlineTable) +
           " f SET NAME=CASE WHEN length(doc.file_type) >0 and right(doc.name, length(doc.file_type)+1) = "
           "N'.'||doc.file_type THEN left(doc.Name, (length(doc.Name)-length(doc.File_type)-1)) ELSE doc.name END "
           "|| N'-' || f.CREATOR || N'.red', FILE_TYPE=N'red' FROM " +
           CSqlIdentifier::Check(itrToFileTable) + " itrToFile," + CSqlIdentifier::Check(revToItrTable) +
           " revToItr," + CSqlIdentifier::Check(docToRevTable) + " docToRev," + CSqlIdentifier::Check(documentTable) +
           " doc  WHERE " + AllOf(RedlineFileJoin(snapshot));
}

std::string CUpgradePGDocument2024::GetReleaseDescriptionSql()
{
    // Keeps the text before the first "[" only when it starts after position 1: "Approved [auto]"
    // gives "Approved " with its space. "[x]" or a description without "[" gives NULL.
    return ReleaseCase("(CASE  WHEN POSITION('[' in itr.description)> 1  THEN SUBSTRING(itr.description, 1, "
                       "POSITION('[' in itr.description) - 1 ) ELSE NULL END) ");
}
