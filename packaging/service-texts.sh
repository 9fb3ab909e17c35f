# The service's name, display name and description for the packages, read from the program's own constants
# (src/app/texts.h: kServiceName, kDisplayName, kDescription), so that the installers register the service
# exactly as the program's /install does. Sourced by packaging/linux/build-deb.sh and
# packaging/windows/build-msi.sh; sets service_name, service_display_name and service_description, and
# defines fill_in. Fails (exits) when a constant is not found once as a plain string literal.

service_texts_header="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/app/texts.h"

# service_text NAME: the text of `inline constexpr std::string_view NAME = "...";` in texts.h. A literal
# with an escape or a quote in it is refused rather than guessed at.
service_text() {
    local found
    found="$(sed -n "s/^inline constexpr std::string_view $1 = \"\([^\"\\\\]*\)\";\$/\1/p" "$service_texts_header")"
    if [ -z "$found" ] || [ "$(printf '%s\n' "$found" | wc -l)" -ne 1 ]; then
        echo "service-texts: $1 is not one plain string literal in $service_texts_header" >&2
        exit 1
    fi
    printf '%s' "$found"
}

service_name="$(service_text kServiceName)"
service_display_name="$(service_text kDisplayName)"
service_description="$(service_text kDescription)"

# fill_in SOURCE DESTINATION: a copy of SOURCE with @SERVICE_NAME@, @SERVICE_DISPLAY_NAME@ and
# @SERVICE_DESCRIPTION@ replaced by the texts; fails when any other @NAME@ is left.
fill_in() {
    local text
    text="$(<"$1")"
    # Quoted replacements: bash 5.2 would otherwise read an & in them as the matched text.
    text="${text//@SERVICE_NAME@/"$service_name"}"
    text="${text//@SERVICE_DISPLAY_NAME@/"$service_display_name"}"
    text="${text//@SERVICE_DESCRIPTION@/"$service_description"}"
    if [[ "$text" =~ @[A-Z_]+@ ]]; then
        echo "service-texts: $1 holds ${BASH_REMATCH[0]}, which nothing fills in" >&2
        return 1
    fi
    printf '%s\n' "$text" >"$2"
}
