#!/usr/bin/perl
# Writes the byte tables of the single-byte character sets (decode/single_byte_tables.h), as C++
# source: one for every single-byte row of the catalogue (options/catalogue_names.h) that has a
# decoding, and one for each name a row gives with ByteTable("...") or WithTable("..."). A row's
# table is the one it names, else Perl's Encode module's table of its iconv name, else ICU's
# (through its uconv program) of its ICU name: code page 720 is the one set that only ICU has.
# And one for each further NAME, Encode's table of a set that the catalogue lacks but the charset
# detection names (tools/cvhost/detect/).
# Run by the build: make_byte_tables.pl OUTPUT CATALOGUE_HEADER UCONV [NAME...]
#
# A byte that the source does not map alone becomes U+FFFD, except bytes 00 to 7F, which are
# ASCII in every catalogue character set (Encode leaves some of them to a direction it is not
# told). Of a byte that stands for a sequence, the corporate-use variant tags (U+F860 to U+F87F)
# are left out: they only say which glyph to draw for the characters beside them.
use strict;
use warnings;
use Encode ();
use File::Temp qw(tempfile);

my ($output, $catalogue, $uconv, @lacking) = @ARGV;
die "usage: $0 OUTPUT CATALOGUE_HEADER UCONV [NAME...]\n" unless defined $uconv;
open(my $header, '<', $catalogue) or die "$0: $catalogue: $!\n";
my $source = join('', <$header>);
close($header);

# The rows of kCatalogue, in the order of their indices: each begins with its names.
$source =~ /\bkCharacterSetCount\s*=\s*(\d+)/ or die "$0: $catalogue has no kCharacterSetCount\n";
my $rowCount = $1;
$source =~ /kCatalogue\[kCharacterSetCount\]\s*=\s*\{(.*?)\n\};/s
  or die "$0: $catalogue has no kCatalogue\n";
(my $body = $1) =~ s{//[^\n]*}{}g;
my @rows = split(/\n    (?=\{\{\{")/, $body);
shift @rows unless $rows[0] =~ /^\{\{\{"/;
die "$0: $catalogue: " . scalar(@rows) . " rows, not $rowCount\n" unless @rows == $rowCount;

# What each row decodes with: [kind, name], kind 'Encode' or 'ICU'; none for a row that is not
# single-byte or that nothing decodes.
my @rowSources;
for my $row (@rows) {
  my ($name) = $row =~ /^\{\{\{"([^"]+)"/;
  my ($form) = $row =~ /CodePageForm::(\w+)/;
  die "$0: a row of $catalogue has no name or form\n" unless defined $name && defined $form;
  if ($form ne 'kSingleByte' || $row =~ /\.utf8 = true|\.none = /) {
    push @rowSources, undef;
  } elsif ($row =~ /\b(?:ByteTable|WithTable)\("([^"]+)"\)/) {
    push @rowSources, ['Encode', $1];
  } elsif ($row =~ /\b(?:Converters|Iso8859)\("([^"]+)"/) {
    push @rowSources, ['Encode', $1];
  } elsif ($row =~ /\bConverters\(nullptr,\s*"([^"]+)"/) {
    push @rowSources, ['ICU', $1];
  } else {
    die "$0: $catalogue: the row of $name names no decoding\n";
  }
}
my @named = $source =~ /\b(?:ByteTable|WithTable)\("([^"]+)"\)/g;

# The ICU that uconv belongs to ("ICU 72.1").
sub icu_version {
  open(my $pipe, '-|', $uconv, '--version') or die "$0: $uconv: $!\n";
  my $version = join('', <$pipe>);
  close($pipe) or die "$0: $uconv --version failed\n";
  $version =~ /(ICU [0-9.]+)/ or die "$0: uconv --version says no ICU version\n";
  return $1;
}

# What each byte 80 to FF stands for alone in ICU's converter $name: a list of code-point lists,
# empty for a byte it does not map. Each byte goes on a line of its own, and the converter skips
# what it does not map.
sub icu_bytes {
  my ($name) = @_;
  my ($handle, $path) = tempfile(UNLINK => 1);
  binmode $handle;
  print $handle join("\n", map { chr } 0x80 .. 0xFF), "\n" or die "$0: $path: $!\n";
  close($handle) or die "$0: $path: $!\n";
  open(my $pipe, '-|', $uconv, '-f', $name, '-t', 'UTF-32BE', '--from-callback', 'skip', $path)
    or die "$0: $uconv: $!\n";
  binmode $pipe;
  local $/;
  my $out = <$pipe>;
  close($pipe) or die "$0: $uconv -f $name failed\n";
  my @results = ([]);
  for my $unit (unpack('N*', $out)) {
    if ($unit == 0x0A) { push @results, []; } else { push @{$results[-1]}, $unit; }
  }
  pop @results;
  die "$0: uconv gave " . scalar(@results) . " lines for 128 bytes of $name\n"
    unless @results == 128;
  return @results;
}

# The tables, each once, by [kind, name].
my (@tables, %tableIndex);
sub table_of {
  my ($kind, $name) = @{$_[0]};
  my $key = "$kind:" . lc($name);
  return $tableIndex{$key} if exists $tableIndex{$key};
  my (@upper, $from);
  if ($kind eq 'Encode') {
    my $encoding = Encode::find_encoding($name) or die "$0: Encode has no $name\n";
    @upper = map { [map { ord } split //, $encoding->decode(chr($_), Encode::FB_QUIET)] }
      0x80 .. 0xFF;
    $from = "Perl Encode $Encode::VERSION";
  } else {
    @upper = icu_bytes($name);
    $from = icu_version();
  }
  my @points = map { [$_, 0] } 0 .. 0x7F;
  my $mapped = 0;
  for my $result (@upper) {
    my @cps = @$result;
    @cps = grep { $_ < 0xF860 || $_ > 0xF87F } @cps if @cps > 1;
    @cps = (0xFFFD) if @cps == 0 || @cps > 2;
    ++$mapped if $cps[0] != 0xFFFD;
    push @cps, 0 if @cps == 1;
    push @points, [@cps];
  }
  # A table that maps hardly any byte is not the character set it is named for (ASCII maps
  # none on purpose).
  die "$0: $kind\'s $name maps only $mapped of the bytes 80 to FF\n"
    if $mapped < 64 && lc($name) ne 'ascii';
  push @tables, {name => $name, source => $from, points => \@points};
  return $tableIndex{$key} = $#tables;
}
table_of(['Encode', $_]) for @named, @lacking;
my @rowTables = map { defined $_ ? table_of($_) : -1 } @rowSources;

my $text = "// Generated by make_byte_tables.pl from Perl's Encode module $Encode::VERSION and ICU;\n"
  . "// not edited.\n#include \"tools/cvhost/decode/single_byte_tables.h\"\n\n"
  . "namespace cvhost {\nnamespace {\n\nconst SingleByteTable kTables[] = {\n";
for my $table (@tables) {
  $text .= "    {\"$table->{name}\",\n     \"$table->{source}\",\n     {";
  my @points = @{$table->{points}};
  for my $byte (0 .. 255) {
    $text .= sprintf("{0x%X, 0x%X}", @{$points[$byte]}) . ($byte == 255 ? "" : ",");
    $text .= "\n      " if $byte % 8 == 7 && $byte != 255;
  }
  $text .= "}},\n";
}
$text .= "};\n\n// By catalogue index: the index in kTables of the row's table, or -1.\n"
  . "const int kRowTables[] = {" . join(', ', @rowTables) . "};\n"
  . "static_assert(sizeof kRowTables / sizeof kRowTables[0] == plaintext::kCharacterSetCount);\n\n"
  . "}  // namespace\n\n"
  . "std::span<const SingleByteTable> SingleByteTables() {\n  return kTables;\n}\n\n"
  . "const SingleByteTable* SingleByteTableOfRow(int index) {\n"
  . "  if (index < 0 || index >= plaintext::kCharacterSetCount || kRowTables[index] < 0) {\n"
  . "    return nullptr;\n  }\n  return &kTables[kRowTables[index]];\n}\n\n"
  . "}  // namespace cvhost\n";

open(my $file, '>', "$output.tmp") or die "$0: $output.tmp: $!\n";
print $file $text or die "$0: $output.tmp: $!\n";
close($file) or die "$0: $output.tmp: $!\n";
rename("$output.tmp", $output) or die "$0: $output: $!\n";
