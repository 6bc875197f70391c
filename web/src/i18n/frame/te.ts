// Telugu words of the panel frames.
export const FR_TE: Record<string, string> = {
  'fr.k.brief': 'బ్రీఫ్',
  'fr.k.sealed': 'సంస్థ వ్యవస్థ',
  'own.unknown': 'ఈ విండోలో చూపడానికి ఏమీ లేదు. మీరు దీన్ని మూసివేయవచ్చు.',
};
