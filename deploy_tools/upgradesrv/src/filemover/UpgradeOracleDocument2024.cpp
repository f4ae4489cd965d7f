#include "UpgradeOracleDocument2024.h"

#include "kel/sqlidentifier.h"

const CUpgradeDatabaseDocument2024::ColumnWords& CUpgradeOracleDocument2024::GetColumnWords()
{
    static const ColumnWords words{"int", "number(19,0)", "nvarchar2", "int", "timestamp", ""};
    return words;
}

// One value per file row: a correlated subquery that found two rows (a file
// under two iterations) would fail the whole update, so the iteration of the
// lowest id gives it.
std::string CUpgradeOracleDocument2024::FileTypeUpdateSql(const std::string& fileTable,
                                                          const std::string& iterationTable,
                                                          const std::string& itrToFileTable, bool snapshot)
{
    const std::string rows = " FROM " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile ," +
                             CSqlIdentifier::Check(iterationTable) + " itr WHERE " + AllOf(FileTypeJoin(snapshot));
    return "UPDATE " + CSqlIdentifier::Check(fileTable) +
           " f SET (FILE_TYPE,FILE_TYPE_NUMBER) = (SELECT MIN(itr.FILE_TYPE) KEEP (DENSE_RANK FIRST ORDER BY "
           "itr.OBJECT_ID), MIN(itr.FILE_TYPE_NUMBER) KEEP (DENSE_RANK FIRST ORDER BY itr.OBJECT_ID)" +
           rows + ") WHERE EXISTS (SELECT 1" + rows + ")";
}

// The name loses its file type only where it ends with "." + the type; a
// file under two documents takes the name of the lowest document id.
std::string CUpgradeOracleDocument2024::RedlineUpdateSql(const std::string& redlineTable,
                                                         const std::string& itrToFileTable,
                                                         const std::string& revToItrTable,
                                                         const std::string& docToRevTable,
                                                         const std::string& documentTable, bool snapshot)
{
    const std::string rows = " FROM " + CSqlIdentifier::Check(itrToFileTable) + " itrToFile," +
                             CSqlIdentifier::Check(revToItrTable) + " revToItr," +
                             CSqlIdentifier::Check(docToRevTable) + " docToRev," +
                             CSqlIdentifier::Check(documentTable) + " doc  WHERE " + AllOf(RedlineFileJoin(snapshot));
    return "UPDATE " + CSqlIdentifier::Check(redlineTable) +
           " f SET (NAME,FILE_TYPE)= (SELECT MIN(CASE WHEN length(doc.file_type) >0 and SUBSTR(doc.name, "
           "-(length(doc.file_type)+1)) = N'.'||doc.file_type THEN SUBSTR(doc.Name,1, "
           "(length(doc.Name)-length(doc.File_type)-1) ) ELSE doc.name END || N'-' || f.CREATOR || N'.red') KEEP "
           "(DENSE_RANK FIRST ORDER BY doc.OBJECT_ID), N'red'" +
           rows + ") WHERE EXISTS (SELECT 1" + rows + ")";
}

std::string CUpgradeOracleDocument2024::GetReleaseDescriptionSql()
{
    return ReleaseCase("(CASE  WHEN INSTR(itr.description,N'[',1,1)>1  THEN SUBSTR(itr.description, 1, "
                       "INSTR(itr.description,N'[',1,1) -1)  ELSE NULL END) ");
}

std::string CUpgradeOracleDocument2024::GetEmptyTextSql()
{
    // Oracle stores '' as NULL.
    return "N' '";
}
