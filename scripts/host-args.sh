# Sourced by the scripts that start kiv-host: read_host_args FILE appends the options of FILE
# (one a line, "--value FIELD=TEXT"; the text may hold blanks) to the array `args`. The SQL
# password goes to KIV_SQL_PASSWORD instead: the command line of a program is visible to others.
read_host_args() {
  [ -f "$1" ] || return 0
  local line lower
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line%$'\r'}"
    lower="$(printf '%s' "$line" | tr '[:upper:]' '[:lower:]')"
    case "$lower" in
      '--value lvsession.sqluserpassword='*|'--value=lvsession.sqluserpassword='*)
        export KIV_SQL_PASSWORD="${line#*=}"
        continue ;;
    esac
    case "$line" in
      ''|'#'*) continue ;;
      --*' '*) args+=("${line%% *}" "${line#* }") ;;
      *) args+=("$line") ;;
    esac
  done < "$1"
}
