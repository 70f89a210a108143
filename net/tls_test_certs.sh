#!/bin/sh
# Makes the certificates of the TLS tests in the folder given: a test CA and a second, unrelated CA;
# server certificates for localhost (good, expired, for another host) signed by the CA; a self-signed
# one; and files in which one of two certificates is damaged.
set -eu
cd "$1"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ca() {
    key "$1.key"
    openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 30 -out "$1.pem" 2>/dev/null
}
leaf() {  # name, host, days
    key "$1.key"
    openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null
    printf 'subjectAltName=DNS:%s\nbasicConstraints=CA:FALSE\n' "$2" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -days "$3" -extfile "$1.ext" \
        -out "$1.pem" 2>/dev/null
}

ca ca "Pelmora Test CA"
ca other-ca "Unrelated Test CA"
leaf localhost localhost 30
leaf localhost2 localhost 30
leaf wrong-host elsewhere.test 30
leaf expired localhost -1
key self-signed.key
openssl req -x509 -new -key self-signed.key -subj "/CN=localhost" -addext "subjectAltName=DNS:localhost" -days 30 \
    -out self-signed.pem 2>/dev/null

damaged() { printf -- '-----BEGIN CERTIFICATE-----\nMIIBdamageddamageddamageddamaged\n-----END CERTIFICATE-----\n'; }
{ cat ca.pem; damaged; } > ca-damaged.pem
{ cat localhost.pem; damaged; } > localhost-damaged.pem
