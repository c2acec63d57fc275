// The ODBC driver manager (unixODBC's libodbc.so.2), loaded when a connection first needs it
// rather than with the platform library: the panel on an embedded database never loads it, and
// its start maps and relocates two libraries fewer. Each ODBC function the engine calls is
// defined here under its own name and forwards to the driver manager's; while the driver
// manager cannot be loaded, every call answers SQL_ERROR.
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

namespace {

// The driver manager and its functions, looked up once per thread on first use (in the global
// scope, as a linked library is, for the drivers it loads).
class DriverManager {
  public:
    DriverManager() : library_(dlopen("libodbc.so.2", RTLD_NOW | RTLD_GLOBAL)) {}
    ~DriverManager() = default;  // kept loaded: drivers' handles may outlive a thread
    DriverManager(const DriverManager&) = delete;
    DriverManager& operator=(const DriverManager&) = delete;

    // The driver manager's function `name`, or null.
    void* function(const char* name) const { return library_ ? dlsym(library_, name) : nullptr; }

  private:
    void* library_;
};

const DriverManager& driverManager() {
    thread_local const DriverManager manager;
    return manager;
}

}  // namespace

// Defines ODBC function NAME with its PARAMETERS, forwarding ARGUMENTS to the driver manager's.
#define KIV_ODBC_FORWARD(NAME, PARAMETERS, ARGUMENTS)                    \
    SQLRETURN SQL_API NAME PARAMETERS {                                  \
        using Function = decltype(&::NAME);                              \
        thread_local const auto real =                                   \
            reinterpret_cast<Function>(driverManager().function(#NAME)); \
        return real ? real ARGUMENTS : SQL_ERROR;                        \
    }

extern "C" {
KIV_ODBC_FORWARD(SQLAllocHandle,
                 (SQLSMALLINT HandleType, SQLHANDLE InputHandle, SQLHANDLE* OutputHandle),
                 (HandleType, InputHandle, OutputHandle))
KIV_ODBC_FORWARD(SQLBindParameter,
                 (SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                  SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                  SQLLEN cbValueMax, SQLLEN* pcbValue),
                 (hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue,
                  cbValueMax, pcbValue))
KIV_ODBC_FORWARD(SQLCancel, (SQLHSTMT StatementHandle), (StatementHandle))
KIV_ODBC_FORWARD(SQLDataSourcesW,
                 (SQLHENV henv, SQLUSMALLINT fDirection, SQLWCHAR* szDSN, SQLSMALLINT cbDSNMax,
                  SQLSMALLINT* pcbDSN, SQLWCHAR* szDescription, SQLSMALLINT cbDescriptionMax,
                  SQLSMALLINT* pcbDescription),
                 (henv, fDirection, szDSN, cbDSNMax, pcbDSN, szDescription, cbDescriptionMax,
                  pcbDescription))
KIV_ODBC_FORWARD(SQLDescribeColW,
                 (SQLHSTMT hstmt, SQLUSMALLINT icol, SQLWCHAR* szColName, SQLSMALLINT cbColNameMax,
                  SQLSMALLINT* pcbColName, SQLSMALLINT* pfSqlType, SQLULEN* pcbColDef,
                  SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable),
                 (hstmt, icol, szColName, cbColNameMax, pcbColName, pfSqlType, pcbColDef, pibScale,
                  pfNullable))
KIV_ODBC_FORWARD(SQLDisconnect, (SQLHDBC ConnectionHandle), (ConnectionHandle))
KIV_ODBC_FORWARD(SQLDriverConnectW,
                 (SQLHDBC hdbc, SQLHWND hwnd, SQLWCHAR* szConnStrIn, SQLSMALLINT cbConnStrIn,
                  SQLWCHAR* szConnStrOut, SQLSMALLINT cbConnStrOutMax, SQLSMALLINT* pcbConnStrOut,
                  SQLUSMALLINT fDriverCompletion),
                 (hdbc, hwnd, szConnStrIn, cbConnStrIn, szConnStrOut, cbConnStrOutMax,
                  pcbConnStrOut, fDriverCompletion))
KIV_ODBC_FORWARD(SQLExecDirectW, (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr),
                 (hstmt, szSqlStr, cbSqlStr))
KIV_ODBC_FORWARD(SQLExecute, (SQLHSTMT StatementHandle), (StatementHandle))
KIV_ODBC_FORWARD(SQLFetch, (SQLHSTMT StatementHandle), (StatementHandle))
KIV_ODBC_FORWARD(SQLFreeHandle, (SQLSMALLINT HandleType, SQLHANDLE Handle), (HandleType, Handle))
KIV_ODBC_FORWARD(SQLFreeStmt, (SQLHSTMT StatementHandle, SQLUSMALLINT Option),
                 (StatementHandle, Option))
KIV_ODBC_FORWARD(SQLGetConnectAttrW,
                 (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValueMax,
                  SQLINTEGER* pcbValue),
                 (hdbc, fAttribute, rgbValue, cbValueMax, pcbValue))
KIV_ODBC_FORWARD(SQLGetData,
                 (SQLHSTMT StatementHandle, SQLUSMALLINT ColumnNumber, SQLSMALLINT TargetType,
                  SQLPOINTER TargetValue, SQLLEN BufferLength, SQLLEN* StrLen_or_Ind),
                 (StatementHandle, ColumnNumber, TargetType, TargetValue, BufferLength,
                  StrLen_or_Ind))
KIV_ODBC_FORWARD(SQLGetDiagFieldW,
                 (SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                  SQLSMALLINT fDiagField, SQLPOINTER rgbDiagInfo, SQLSMALLINT cbDiagInfoMax,
                  SQLSMALLINT* pcbDiagInfo),
                 (fHandleType, handle, iRecord, fDiagField, rgbDiagInfo, cbDiagInfoMax,
                  pcbDiagInfo))
KIV_ODBC_FORWARD(SQLGetDiagRecW,
                 (SQLSMALLINT fHandleType, SQLHANDLE handle, SQLSMALLINT iRecord,
                  SQLWCHAR* szSqlState, SQLINTEGER* pfNativeError, SQLWCHAR* szErrorMsg,
                  SQLSMALLINT cbErrorMsgMax, SQLSMALLINT* pcbErrorMsg),
                 (fHandleType, handle, iRecord, szSqlState, pfNativeError, szErrorMsg,
                  cbErrorMsgMax, pcbErrorMsg))
KIV_ODBC_FORWARD(SQLMoreResults, (SQLHSTMT hstmt), (hstmt))
KIV_ODBC_FORWARD(SQLNumResultCols, (SQLHSTMT StatementHandle, SQLSMALLINT* ColumnCount),
                 (StatementHandle, ColumnCount))
KIV_ODBC_FORWARD(SQLPrepareW, (SQLHSTMT hstmt, SQLWCHAR* szSqlStr, SQLINTEGER cbSqlStr),
                 (hstmt, szSqlStr, cbSqlStr))
KIV_ODBC_FORWARD(SQLRowCount, (SQLHSTMT StatementHandle, SQLLEN* RowCount),
                 (StatementHandle, RowCount))
KIV_ODBC_FORWARD(SQLSetConnectAttrW,
                 (SQLHDBC hdbc, SQLINTEGER fAttribute, SQLPOINTER rgbValue, SQLINTEGER cbValue),
                 (hdbc, fAttribute, rgbValue, cbValue))
KIV_ODBC_FORWARD(SQLSetEnvAttr,
                 (SQLHENV EnvironmentHandle, SQLINTEGER Attribute, SQLPOINTER Value,
                  SQLINTEGER StringLength),
                 (EnvironmentHandle, Attribute, Value, StringLength))
KIV_ODBC_FORWARD(SQLSetStmtAttrW,
                 (SQLHSTMT hstmt, SQLINTEGER fAttribute, SQLPOINTER rgbValue,
                  SQLINTEGER cbValueMax),
                 (hstmt, fAttribute, rgbValue, cbValueMax))
}
